// Radio groups, check boxes, edits and memos, and typed keys through OnKeyPress.
#include "tests/gui/fake/FakeTest.h"

namespace {

struct TRadioForm {
    TComponentPtr<TForm> Form{CreateForm<TForm>(nullptr)};
    TRadioGroup* Group = new TRadioGroup(Form.get());
    int Clicks = 0;

    TRadioForm() {
        Group->SetParent(Form.get());
        Group->SetItems({"A", "B", "C"});
        Group->OnClick = [this](TObject*) { ++Clicks; };
    }
};

struct TIndexCase {
    int Start;
    int Value;
    int Index;
    int Clicks;
};

void PrintTo(const TIndexCase& c, std::ostream* out) {
    *out << c.Start << " to " << c.Value;
}

class RadioItemIndex : public FakeGuiTest, public ::testing::WithParamInterface<TIndexCase> {};

TEST_P(RadioItemIndex, IsClampedAndAChangeToAnItemClicks) {
    TRadioForm f;
    f.Group->SetItemIndex(GetParam().Start);
    // Reset after the first SetItemIndex so that only the second call's clicks are counted, since
    // the Start value may itself have clicked.
    f.Clicks = 0;
    // Worked cases: {-1, 5, 2, 1} starts with no item, clamps 5 to the last index 2 and clicks
    // once. {1, -7, -1, 0} sends any negative value to -1 without a click, even though the index
    // moved off item 1. {2, 9, 2, 0} clamps to the current index, so nothing changes and nothing
    // clicks.
    f.Group->SetItemIndex(GetParam().Value);
    EXPECT_EQ(f.Group->ItemIndex(), GetParam().Index);
    // The peer's copy of the index must agree with the control's own value after clamping.
    EXPECT_EQ(Fake::RadioGroup(f.Group).ItemIndex, GetParam().Index);
    EXPECT_EQ(f.Clicks, GetParam().Clicks);
}

// Fields in order are Start, Value, expected Index and expected Clicks for the second set only.
INSTANTIATE_TEST_SUITE_P(Values, RadioItemIndex,
                         ::testing::Values(TIndexCase{-1, 1, 1, 1}, TIndexCase{-1, 5, 2, 1}, TIndexCase{-1, -5, -1, 0},
                                           TIndexCase{1, -1, -1, 0}, TIndexCase{1, -7, -1, 0}, TIndexCase{2, 2, 2, 0},
                                           TIndexCase{2, 9, 2, 0}, TIndexCase{0, 2, 2, 1}));

using RadioGroup = FakeGuiTest;

// The index sits on item 2 of three, so shrinking the list to two items must pull it back to 1
// without raising OnClick.
TEST_F(RadioGroup, ItemsReachThePeerAndFewerItemsClampTheIndexSilently) {
    TRadioForm f;
    f.Group->SetItemIndex(2);
    f.Clicks = 0;
    // The lone 0xFF byte is not valid UTF-8, and the next check expects it to come back as the
    // replacement character U+FFFD.
    f.Group->SetItems({"x", "bad\xFF"});
    EXPECT_EQ(f.Group->Items(), (std::vector<std::string>{"x", "bad\uFFFD"}));
    EXPECT_EQ(Fake::RadioGroup(f.Group).Items, f.Group->Items());
    EXPECT_EQ(f.Group->ItemIndex(), 1);
    EXPECT_EQ(Fake::RadioGroup(f.Group).ItemIndex, 1);
    EXPECT_EQ(f.Clicks, 0);
    // Appending an item grows the peer's list but leaves the selected index where it was.
    f.Group->AddItem("z");
    EXPECT_EQ(Fake::RadioGroup(f.Group).Items.size(), 3u);
    EXPECT_EQ(f.Group->ItemIndex(), 1);
}

// A user check raises OnClick only when it moves the index.
TEST_F(RadioGroup, UserClicksChangeTheIndexAndReportOnce) {
    TRadioForm f;
    Fake::RadioGroup(f.Group).UserCheck(1);
    EXPECT_EQ(f.Group->ItemIndex(), 1);
    EXPECT_EQ(f.Clicks, 1);
    // Re-checking the selected item, item 3 (past the last index 2) and -1 from the peer must all
    // leave the index at 1 and add no click.
    Fake::RadioGroup(f.Group).UserCheck(1);
    TPeerEvents::ItemClicked(f.Group, 3);
    TPeerEvents::ItemClicked(f.Group, -1);
    EXPECT_EQ(f.Group->ItemIndex(), 1);
    EXPECT_EQ(f.Clicks, 1);

    // Here the peer-side click still moves the index first. The handler's exception then ends as
    // one error box whose text gains a trailing period.
    f.Group->OnClick = [](TObject*) { throw Exception("Not now"); };
    TPeerEvents::ItemClicked(f.Group, 0);
    EXPECT_EQ(f.Group->ItemIndex(), 0);
    EXPECT_EQ(Fake::TakeErrorBoxes(), std::vector<std::string>{"Not now."});
    // The program's change raises to the program.
    EXPECT_THROW(f.Group->SetItemIndex(2), Exception);
}

// The bounds are compared against RadioItemBounds built from item count, columns, group width and
// height, and a last value that tracks the font. 185 by 105 is the group's size before any
// SetBounds.
TEST_F(RadioGroup, ItemBoundsFollowSizeFontAndColumns) {
    TRadioForm f;
    // Held by reference across the changes below, so each check reads the peer's current bounds.
    const Fake::TRadioGroupPeer& peer = Fake::RadioGroup(f.Group);
    EXPECT_EQ(peer.ItemBounds, RadioItemBounds(3, 1, 185, 105, 13));
    f.Group->SetBounds(0, 0, 200, 120);
    EXPECT_EQ(peer.ItemBounds, RadioItemBounds(3, 1, 200, 120, 13));
    // The group follows the form's font, so a form font change alone moves the item bounds.
    f.Form->Font()->SetHeight(-16);
    EXPECT_EQ(peer.ItemBounds, RadioItemBounds(3, 1, 200, 120, 18));
    f.Group->SetColumns(2);
    EXPECT_EQ(peer.ItemBounds, RadioItemBounds(3, 2, 200, 120, 18));
    // Columns are kept between 1 and 16: 0 becomes 1 and 40 becomes 16.
    f.Group->SetColumns(0);
    EXPECT_EQ(f.Group->Columns(), 1);
    f.Group->SetColumns(40);
    EXPECT_EQ(f.Group->Columns(), 16);
    EXPECT_EQ(peer.ItemBounds, RadioItemBounds(3, 16, 200, 120, 18));
}

// ---------------------------------------------------------------------------------------------
// Check boxes

using CheckBox = FakeGuiTest;

// Only a real change of state clicks. Setting true twice counts once, and a user toggle counts
// like a program change.
TEST_F(CheckBox, AChangeOfStateClicksFromTheProgramAndFromTheUser) {
    auto form = NewForm();
    auto* box = new TCheckBox(form.get());
    box->SetParent(form.get());
    int clicks = 0;
    box->OnClick = [&](TObject*) { ++clicks; };
    box->SetChecked(true);
    EXPECT_TRUE(Fake::CheckBox(box).State);
    EXPECT_EQ(clicks, 1);
    box->SetChecked(true);
    EXPECT_EQ(clicks, 1);
    box->SetChecked(false);
    EXPECT_EQ(clicks, 2);
    Fake::CheckBox(box).UserToggle();
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(clicks, 3);

    // A throwing handler reached by the user toggle becomes an error box. The same exception from
    // SetChecked propagates to the caller.
    box->OnClick = [](TObject*) { throw Exception("Locked"); };
    Fake::CheckBox(box).UserToggle();
    EXPECT_EQ(Fake::TakeErrorBoxes(), std::vector<std::string>{"Locked."});
    EXPECT_THROW(box->SetChecked(true), Exception);
}

// ---------------------------------------------------------------------------------------------
// Edits and memos

using Edit = FakeGuiTest;

// The second "abc" and the program's "abd" after the user's "abd" repeat the current text, so each
// fires nothing.
TEST_F(Edit, OnChangeOnceForEachChangeByTheProgramOrTheUser) {
    auto form = NewForm();
    auto* edit = new TEdit(form.get());
    edit->SetParent(form.get());
    std::vector<std::string> changes;
    // Each entry records the text at the moment OnChange runs.
    edit->OnChange = [&](TObject*) { changes.push_back(edit->Text()); };
    edit->SetText("abc");
    edit->SetText("abc");
    Fake::Edit(edit).UserEdit("abd");
    edit->SetText("abd");
    EXPECT_EQ(changes, (std::vector<std::string>{"abc", "abd"}));

    edit->OnChange = [](TObject*) { throw Exception("Too long"); };
    Fake::Edit(edit).UserEdit("abde");
    EXPECT_EQ(Fake::TakeErrorBoxes(), std::vector<std::string>{"Too long."});
    EXPECT_THROW(edit->SetText("x"), Exception);
}

// TabStop is on and MultiLine off for a new edit.
TEST_F(Edit, PropertiesReachThePeer) {
    auto form = NewForm();
    auto* edit = new TEdit(form.get());
    const Fake::TEditPeer& peer = Fake::Edit(edit);
    EXPECT_TRUE(peer.TabStop);
    EXPECT_FALSE(peer.MultiLine);
    edit->SetPasswordChar('*');
    // A negative MaxLength is stored as 0, both on the control and on the peer.
    edit->SetMaxLength(-5);
    EXPECT_EQ(peer.PasswordChar, '*');
    EXPECT_EQ(edit->MaxLength(), 0);
    EXPECT_EQ(peer.MaxLength, 0);
    edit->SetMaxLength(10);
    edit->SetReadOnly(true);
    edit->SelectAll();
    EXPECT_EQ(peer.MaxLength, 10);
    EXPECT_TRUE(peer.ReadOnly);
    EXPECT_TRUE(peer.AllSelected);
}

// A memo's peer is multi-line. Text crosses to the peer with CRLF turned into LF and comes back
// with LF turned into CRLF.
TEST_F(Edit, MemoShowsLinesEndedByNewLineAndGivesThemBackWithCarriageReturns) {
    auto form = NewForm();
    auto* memo = new TMemo(form.get());
    EXPECT_TRUE(Fake::Edit(memo).MultiLine);
    memo->SetText("one\r\ntwo\r\n");
    EXPECT_EQ(Fake::Edit(memo).Text(), "one\ntwo\n");
    EXPECT_EQ(memo->Text(), "one\r\ntwo\r\n");
    // Even a user edit without a trailing newline comes back with each LF widened.
    Fake::Edit(memo).UserEdit("a\nb");
    EXPECT_EQ(memo->Text(), "a\r\nb");
    memo->SetWordWrap(false);
    EXPECT_FALSE(memo->WordWrap());
}

// A read-only edit refuses inserted text without changing it, and accepts the same insertion once
// writable again.
TEST_F(Edit, ReadOnlyEditIgnoresTypedText) {
    auto form = NewForm();
    auto* edit = new TEdit(form.get());
    edit->SetText("keep");
    edit->SetReadOnly(true);
    TPeerEvents::InsertTypedText(edit, "x");
    EXPECT_EQ(edit->Text(), "keep");
    edit->SetReadOnly(false);
    TPeerEvents::InsertTypedText(edit, "x");
    EXPECT_EQ(edit->Text(), "keepx");
}

// Name labels the case, a null Handler means no OnKeyPress, Typed is fed key by key, Text is the
// expected result and Boxes the expected error-box texts.
struct TTypingCase {
    const char* Name;
    TKeyPressEvent Handler;
    bool ReadOnly;
    const char* Typed;
    const char* Text;
    std::vector<std::string> Boxes;
};

void PrintTo(const TTypingCase& c, std::ostream* out) {
    *out << c.Name;
}

class TypedKeys : public FakeGuiTest, public ::testing::WithParamInterface<TTypingCase> {};

TEST_P(TypedKeys, GoThroughOnKeyPress) {
    auto form = NewForm();
    auto* edit = new TEdit(form.get());
    edit->SetParent(form.get());
    edit->SetReadOnly(GetParam().ReadOnly);
    edit->OnKeyPress = GetParam().Handler;
    // Each typed character goes through OnKeyPress before it may be inserted.
    Fake::Type(edit, GetParam().Typed);
    EXPECT_EQ(edit->Text(), GetParam().Text);
    EXPECT_EQ(Fake::TakeErrorBoxes(), GetParam().Boxes);
}

// The handler may rewrite the key, zero it to drop the key, or throw. A throw drops that key and
// shows its message as a box while the remaining keys still arrive.
INSTANTIATE_TEST_SUITE_P(Handlers, TypedKeys,
                         ::testing::Values(TTypingCase{"NoHandler", nullptr, false, "abc", "abc", {}},
                                           TTypingCase{"Replaced",
                                                       [](TObject*, char& key) {
                                                           if (key == 'a')
                                                               key = 'A';
                                                       },
                                                       false,
                                                       "abca",
                                                       "AbcA",
                                                       {}},
                                           TTypingCase{"Dropped",
                                                       [](TObject*, char& key) {
                                                           // Setting the key to 0 drops it, so "a1b2" leaves
                                                           // "ab".
                                                           if (key >= '0' && key <= '9')
                                                               key = 0;
                                                       },
                                                       false,
                                                       "a1b2",
                                                       "ab",
                                                       {}},
                                           TTypingCase{"Raising",
                                                       [](TObject*, char& key) {
                                                           if (key == 'x')
                                                               throw Exception("No x");
                                                       },
                                                       false,
                                                       "axb",
                                                       "ab",
                                                       {"No x."}},
                                           // 0xE6 is the Windows-1251 byte of "ж".
                                           TTypingCase{"ReplacedByCyrillic",
                                                       [](TObject*, char& key) {
                                                           // The replacement byte is turned back into UTF-8
                                                           // text on insertion.
                                                           if (key == 'z')
                                                               key = static_cast<char>(0xE6);
                                                       },
                                                       false,
                                                       "za",
                                                       "жa",
                                                       {}},
                                           TTypingCase{"ReadOnlyReplaced",
                                                       [](TObject*, char& key) {
                                                           // Read-only wins over the handler: even rewritten
                                                           // keys leave the text empty.
                                                           if (key == 'a')
                                                               key = 'b';
                                                       },
                                                       true,
                                                       "ac",
                                                       "",
                                                       {}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The handler gets each typed character as its single code-page byte, while the widget keeps the
// original UTF-8 text.
TEST_F(Edit, HandlerSeesWindows1251Bytes) {
    auto form = NewForm();
    auto* edit = new TEdit(form.get());
    std::string keys;
    // The sender passed to the handler must be the edit itself.
    edit->OnKeyPress = [&](TObject* sender, char& key) {
        EXPECT_EQ(sender, edit);
        keys += key;
    };
    // A character the code page lacks arrives as "?", and still reaches the widget as typed.
    Fake::Type(edit, "Жx€☃");
    EXPECT_EQ(keys, "\xC6x\x88?");
    EXPECT_EQ(edit->Text(), "Жx€☃");
    // Enter as byte 13 is delivered to the handler as a carriage return, and KeyPress reports true
    // for it.
    char enter = 13;
    EXPECT_TRUE(TPeerEvents::KeyPress(edit, enter));
    EXPECT_EQ(keys.back(), '\r');
}

} // namespace
