// Controls: own Visible and Enabled, key presses, change and click events, labels, memo, focus and
// tab order, fonts.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

namespace {

class TControlsForm : public TForm {
public:
    // Creation order gives the form's stops as Group, Check, Radio, Memo; the edit is the group
    // box's own first stop.
    explicit TControlsForm(TComponent* AOwner) : TForm(AOwner) {
        SetCaption("Элементы");
        SetClientWidth(500);
        SetClientHeight(400);
        Group = Make<TGroupBox>("GroupBoxMain", this);
        Group->SetBounds(8, 8, 300, 200);
        Edit = Make<TEdit>("EditValue", Group);
        Edit->SetBounds(16, 24, 150, 24);
        Check = Make<TCheckBox>("CheckBoxFlag", this);
        Check->SetBounds(8, 220, 150, 17);
        Radio = Make<TRadioGroup>("RadioGroupMode", this);
        Radio->SetBounds(8, 240, 300, 70);
        Radio->SetItems({"Первый", "Второй"});
        Memo = Make<TMemo>("MemoNotes", this);
        Memo->SetBounds(320, 8, 170, 100);
        Label = Make<TLabel>("LabelValue", this);
        Label->SetBounds(320, 120, 10, 10);
    }

    // Every control is owned by the form whatever its parent, so destroying the form destroys them
    // all. Tests also use this to add controls of their own.
    template <class T> T* Make(const std::string& name, TWinControl* parent) {
        T* control = new T(this);
        control->SetName(name);
        control->SetParent(parent);
        return control;
    }

    // Pointers to controls the form owns; they are valid only as long as the form lives.
    TGroupBox* Group;
    TEdit* Edit;
    TCheckBox* Check;
    TRadioGroup* Radio;
    TMemo* Memo;
    TLabel* Label;
};

class ControlsTest : public guitest::GuiTest {
protected:
    // The ASSERT in SetUp skips the test body when the form never becomes active.
    void SetUp() override {
        Form.reset(CreateForm<TControlsForm>(nullptr));
        Form->Show();
        ASSERT_TRUE(guitest::WaitFor([this] { return Form->Active(); }));
    }
    void TearDown() override {
        // The base teardown runs while the form still exists; the form is destroyed after it.
        guitest::GuiTest::TearDown();
        Form.reset();
    }
    TComponentPtr<TControlsForm> Form;
};

TEST_F(ControlsTest, VisibleAndEnabledAreTheControlsOwn) {
    // Visible is the control's own flag, while Showing and CanFocus also need visible parents.
    Form->Group->Hide();
    EXPECT_TRUE(Form->Edit->Visible());
    EXPECT_FALSE(Form->Edit->Showing());
    EXPECT_FALSE(Form->Edit->CanFocus());
    Form->Group->Show();
    EXPECT_TRUE(Form->Edit->Showing());

    // Disabling the group leaves the edit's own Enabled true, yet the edit is shown disabled.
    Form->Group->SetEnabled(false);
    EXPECT_TRUE(Form->Edit->Enabled());
    EXPECT_FALSE(TestDriver::ShownEnabled(Form->Edit));
    Form->Group->SetEnabled(true);
    Form->Edit->SetEnabled(false);
    EXPECT_FALSE(Form->Edit->Enabled());
    EXPECT_TRUE(Form->Group->Enabled());
}

// The key filters of the settings forms: digits only, and a replacement.
void DigitsOnly(TObject*, char& key) {
    if (static_cast<unsigned char>(key) >= 32 && (key < '0' || key > '9'))
        key = 0;
}

TEST_F(ControlsTest, KeyPressHandlerCanPassReplaceOrDropTheKey) {
    struct Case {
        const char* what;
        TKeyPressEvent handler;
        std::string initial;
        std::function<void(TEdit*)> type;
        std::string expected;
        std::vector<int> keys; // as the handler saw them, unsigned
    };
    using TestDriver::TKey;
    // typing and key build the action each case runs on the edit.
    auto typing = [](const std::string& text) { return [text](TEdit* e) { TestDriver::TypeText(e, text); }; };
    auto key = [](TKey k, TestDriver::TShift shift = 0) {
        return [k, shift](TEdit* e) { TestDriver::PressKey(e, k, shift); };
    };
    // The handler sees one char per key in the form's code page: 'б' arrives as 0xE1, and writing
    // 0xE6 makes 'ж' appear. Ctrl+A reaches the handler as 1 and, though DigitsOnly lets it pass,
    // adds no text.
    const std::vector<Case> cases = {
        {"digits pass, letters are dropped", DigitsOnly, "", typing("4a2б"), "42", {'4', 'a', '2', 0xE1}},
        {"Backspace reaches the handler as #8", DigitsOnly, "123", key(TKey::Backspace), "12", {8}},
        {"dropping Backspace keeps the text",
         [](TObject*, char& k) { k = k == 8 ? 0 : k; },
         "123",
         key(TKey::Backspace),
         "123",
         {8}},
        {"a letter is replaced by its capital",
         [](TObject*, char& k) { k = (k >= 'a' && k <= 'z') ? static_cast<char>(k - 'a' + 'A') : k; },
         "",
         typing("ab1"),
         "AB1",
         {'a', 'b', '1'}},
        {"a Cyrillic replacement is typed",
         [](TObject*, char& k) { k = k == 'x' ? '\xE6' : k; },
         "",
         typing("xy"),
         "жy",
         {'x', 'y'}},
        {"Ctrl+A arrives as #1", DigitsOnly, "", key(TKey::A, TestDriver::ssCtrl), "", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TEdit* edit = Form->Edit;
        // The previous case's handler captured that case's seen vector, which no longer exists, so
        // it is removed before the End key is pressed.
        edit->OnKeyPress = nullptr;
        edit->SetText(c.initial);
        // The caret at the end, as a user puts it there.
        TestDriver::PressKey(edit, TKey::End);
        std::vector<int> seen;
        // Installed after End, so the End key is not recorded. seen takes each key as it arrives,
        // before the case's handler changes it.
        edit->OnKeyPress = [&](TObject* sender, char& k) {
            EXPECT_EQ(sender, edit);
            seen.push_back(static_cast<unsigned char>(k));
            c.handler(sender, k);
        };
        c.type(edit);
        EXPECT_EQ(edit->Text(), c.expected);
        EXPECT_EQ(seen, c.keys);
    }
}

TEST_F(ControlsTest, KeyPressOnAReadOnlyEditTypesNothing) {
    // Read-only wins over the handler: even one that replaces every key with 'Z' types nothing.
    Form->Edit->SetReadOnly(true);
    Form->Edit->OnKeyPress = [](TObject*, char& k) { k = 'Z'; };
    TestDriver::TypeText(Form->Edit, "a");
    EXPECT_EQ(Form->Edit->Text(), "");
}

TEST_F(ControlsTest, ChangeEventFollowsTheText) {
    int changes = 0;
    Form->Edit->OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, Form->Edit);
        ++changes;
    };
    // OnChange fires only when the text actually changes. Setting "abc" again adds nothing, while
    // typing "de" fires once per character: 1 + 2 = 3.
    Form->Edit->SetText("abc");
    EXPECT_EQ(changes, 1);
    Form->Edit->SetText("abc");
    EXPECT_EQ(changes, 1);
    TestDriver::TypeText(Form->Edit, "de");
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(Form->Edit->Text(), "abcde");

    // Raised by program code, the handler's error reaches that code; raised by typing, the error
    // report shows it.
    Form->Edit->OnChange = [](TObject*) { throw Exception("Плохое значение"); };
    // From SetText the handler's exception reaches the caller. From typing it is caught and shown
    // in a box titled with the application title, answered with OK.
    EXPECT_THROW(Form->Edit->SetText("x"), Exception);
    guitest::ExpectDialog(Application->Title(), guitest::Press("OK"));
    TestDriver::TypeText(Form->Edit, "y");
    guitest::VerifyDialogs();
}

TEST_F(ControlsTest, CheckBoxClickFollowsEveryChangeOfState) {
    int clicks = 0;
    Form->Check->OnClick = [&](TObject*) { ++clicks; };
    // OnClick follows a change of state only: setting true twice clicks once, and a user click
    // that unchecks makes two.
    Form->Check->SetChecked(true);
    EXPECT_EQ(clicks, 1);
    Form->Check->SetChecked(true);
    EXPECT_EQ(clicks, 1);
    TestDriver::Click(Form->Check);
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(Form->Check->Checked());
}

TEST_F(ControlsTest, RadioGroupItemIndex) {
    struct Case {
        int set;
        int expected;
        bool click;
    };
    // Cases run in sequence, each from the state the one before left. 5 is beyond the two items
    // and lands on 1 with a click, and setting 1 again gives no click. -1 clears the choice
    // without a click, -7 gives -1 as well, and 0 then clicks again.
    const Case cases[] = {{0, 0, true}, {5, 1, true}, {1, 1, false}, {-1, -1, false}, {-7, -1, false}, {0, 0, true}};
    int clicks = 0;
    Form->Radio->OnClick = [&](TObject*) { ++clicks; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        clicks = 0;
        Form->Radio->SetItemIndex(c.set);
        EXPECT_EQ(Form->Radio->ItemIndex(), c.expected);
        EXPECT_EQ(clicks, c.click ? 1 : 0);
        // Only the button of the resulting index is shown checked, and none for -1.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(TestDriver::ShownItemChecked(Form->Radio, i), i == c.expected);
    }
    clicks = 0;
    // A user click on an item selects it and clicks once.
    TestDriver::ClickItem(Form->Radio, 1);
    EXPECT_EQ(Form->Radio->ItemIndex(), 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(TestDriver::ShownItemText(Form->Radio, 1), "Второй");
}

TEST_F(ControlsTest, LabelFitsItsCaptionAndHidesAccelerators) {
    // A single & marks an accelerator and is hidden, and && shows one &; Caption keeps both as
    // set.
    Form->Label->SetCaption("&Имя && фамилия");
    EXPECT_EQ(Form->Label->Caption(), "&Имя && фамилия");
    EXPECT_EQ(TestDriver::ShownText(Form->Label), "Имя & фамилия");
    // With AutoSize on, the label fits the shown text and keeps its left edge at 320.
    EXPECT_EQ(Form->Label->Width(), TestDriver::TextWidth(Form->Label, "Имя & фамилия"));
    EXPECT_EQ(Form->Label->Height(), TestDriver::LineHeight(Form->Label));
    EXPECT_EQ(Form->Label->Left(), 320);

    // With AutoSize off, the width stays at 40 however long the caption.
    Form->Label->SetAutoSize(false);
    Form->Label->SetWidth(40);
    Form->Label->SetCaption("Очень длинная подпись");
    EXPECT_EQ(Form->Label->Width(), 40);
}

TEST_F(ControlsTest, MemoTextHasWindowsLineBreaks) {
    // A line feed is stored as CR LF in Text. The shown text has a bare LF, and "a\r\nb" shows as
    // two lines, with no CR kept.
    Form->Memo->SetText("первая\nвторая");
    EXPECT_EQ(Form->Memo->Text(), "первая\r\nвторая");
    EXPECT_EQ(TestDriver::ShownText(Form->Memo), "первая\nвторая");
    Form->Memo->SetText("a\r\nb");
    EXPECT_EQ(TestDriver::ShownText(Form->Memo), "a\nb"); // two lines
}

TEST_F(ControlsTest, FocusAndActiveControl) {
    // The focus is awaited before ActiveControl is checked.
    Form->Memo->SetFocus();
    ASSERT_TRUE(guitest::WaitFor([this] { return Form->Memo->Focused(); }));
    EXPECT_EQ(Form->ActiveControl(), Form->Memo);
    EXPECT_FALSE(Form->Edit->Focused());

    // The user moves the focus: ActiveControl follows.
    TestDriver::Focus(Form->Edit);
    ASSERT_TRUE(guitest::WaitFor([this] { return Form->Edit->Focused(); }));
    EXPECT_EQ(Form->ActiveControl(), Form->Edit);
}

TEST(ControlsHiddenFormTest, SetFocusOnAHiddenFormTakesEffectWhenShown) {
    TComponentPtr<TControlsForm> form(CreateForm<TControlsForm>(nullptr));
    // On a hidden form SetFocus only records the active control; the control gets the focus once
    // the form is shown.
    form->Memo->SetFocus();
    EXPECT_EQ(form->ActiveControl(), form->Memo);
    EXPECT_FALSE(form->Memo->Focused());
    form->Show();
    EXPECT_TRUE(guitest::WaitFor([&] { return form->Memo->Focused(); }));
}

TEST(ControlsHiddenFormTest, WithoutActiveControlShowingFocusesTheFirstUsableStopInTabOrder) {
    struct Case {
        const char* what;
        std::function<void(TControlsForm*)> change;
        std::string focused;
    };
    // The first stop in tab order that can take the focus wins, so a disabled edit or a hidden
    // group is passed over. With the group disabled and the check box hidden, the radio group
    // comes first, and its stop is the checked button 1.
    const Case cases[] = {
        {"the first stop, inside a group box", nullptr, "EditValue"},
        {"a disabled edit is passed over", [](TControlsForm* f) { f->Edit->SetEnabled(false); }, "CheckBoxFlag"},
        {"so is a hidden container", [](TControlsForm* f) { f->Group->SetVisible(false); }, "CheckBoxFlag"},
        {"a radio group's stop is its checked button",
         [](TControlsForm* f) {
             f->Group->SetEnabled(false);
             f->Check->SetVisible(false);
             f->Radio->SetItemIndex(1);
         },
         "RadioGroupMode 1"},
        {"tab order, not creation order", [](TControlsForm* f) { f->Memo->SetTabOrder(0); }, "MemoNotes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TComponentPtr<TControlsForm> form(CreateForm<TControlsForm>(nullptr));
        if (c.change)
            c.change(form.get());
        // None of the changes sets an active control, so the form chooses the focus itself.
        ASSERT_EQ(form->ActiveControl(), nullptr);
        form->Show();
        ASSERT_TRUE(guitest::WaitFor([&] { return form->Active(); }));
        TWinControl* focus = TestDriver::FocusedControl();
        ASSERT_NE(focus, nullptr);
        std::string name = focus->Name();
        // The name gets the item only when the radio group reports a focused item.
        if (const int item = TestDriver::FocusedItem(form->Radio); item >= 0)
            name = "RadioGroupMode " + std::to_string(item);
        EXPECT_EQ(name, c.focused);
    }
}

TEST(ControlsHiddenFormTest, TabOrderMovesAControlAmongItsSiblings) {
    TComponentPtr<TControlsForm> form(CreateForm<TControlsForm>(nullptr));
    TPanel* panel = form->Make<TPanel>("PanelEdits", form.get());
    panel->SetBounds(0, 320, 400, 40);
    TEdit* a = form->Make<TEdit>("EditA", panel);
    TEdit* b = form->Make<TEdit>("EditB", panel);
    TEdit* c = form->Make<TEdit>("EditC", panel);
    // New edits on the panel take tab orders 0, 1 and 2 in creation order; moving c to 0 shifts a
    // and b up by one.
    EXPECT_EQ(a->TabOrder(), 0);
    EXPECT_EQ(c->TabOrder(), 2);
    c->SetTabOrder(0);
    EXPECT_EQ(c->TabOrder(), 0);
    EXPECT_EQ(a->TabOrder(), 1);
    EXPECT_EQ(b->TabOrder(), 2);
    form->Show();
    // Tab moves along the window system's focus chain, which follows the tab order.
    EXPECT_EQ(TestDriver::NextTabStop(form->Memo), c);
    EXPECT_EQ(TestDriver::NextTabStop(c), a);
    EXPECT_EQ(TestDriver::NextTabStop(a), b);
}

TEST(ControlsHiddenFormTest, FontsFollowTheParentUntilGivenTheirOwn) {
    TComponentPtr<TControlsForm> form(CreateForm<TControlsForm>(nullptr));
    form->Font()->SetName("DejaVu Serif");
    form->Font()->SetHeight(-13);
    // The edit keeps ParentFont and takes the form's font; height -13 reads as size 10.
    EXPECT_TRUE(form->Edit->ParentFont());
    EXPECT_EQ(form->Edit->Font()->Name(), "DejaVu Serif");
    EXPECT_EQ(TestDriver::ShownFont(form->Edit).Family, "DejaVu Serif");
    EXPECT_EQ(form->Edit->Font()->Size(), 10);

    // Setting a property of the label's own font clears ParentFont, so the later change of the
    // form's family reaches the edit and not the label.
    form->Label->Font()->SetColor(clNavy);
    form->Label->Font()->SetName("DejaVu Sans Mono");
    EXPECT_FALSE(form->Label->ParentFont());
    EXPECT_EQ(TestDriver::ShownFont(form->Label).Color, clNavy);
    form->Font()->SetName("DejaVu Sans");
    EXPECT_EQ(form->Label->Font()->Name(), "DejaVu Sans Mono");
    EXPECT_EQ(TestDriver::ShownFont(form->Label).Family, "DejaVu Sans Mono");
    EXPECT_EQ(TestDriver::ShownFont(form->Edit).Family, "DejaVu Sans");
}

TEST(FontTest, SizeAndHeightConvertAtNinetySixPixelsPerInch) {
    // Height is the negative pixel height at 96 pixels per inch, a point being 1/72 inch. So 10 pt
    // is 10 × 96 / 72 = 13.3, rounded to 13, giving -13, and 9 pt is exactly 12. Back again, 13 ×
    // 72 / 96 = 9.75 rounds to 10.
    const std::pair<int, int> sizeToHeight[] = {{10, -13}, {8, -11}, {12, -16}, {9, -12}};
    for (const auto& [size, height] : sizeToHeight) {
        TFont font;
        font.SetSize(size);
        EXPECT_EQ(font.Height(), height) << size;
        font.SetHeight(height);
        EXPECT_EQ(font.Size(), size) << height;
    }
    // As a control shows the font.
    TComponentPtr<TForm> form(CreateForm<TForm>(nullptr));
    form->Font()->SetHeight(-13);
    form->Font()->SetStyle(fsBold | fsItalic);
    const TestDriver::TShownFont shown = TestDriver::ShownFont(form.get());
    // PixelHeight is the positive height; bold and italic combine as flags.
    EXPECT_EQ(shown.PixelHeight, 13);
    EXPECT_TRUE(shown.Bold);
    EXPECT_TRUE(shown.Italic);
}

TEST(FontTest, MulDivRoundsHalfAwayFromZero) {
    const std::tuple<int, int, int, int> cases[] = {
        {7, 3, 2, 11}, {-7, 3, 2, -11}, {10, 2, 4, 5}, {5, 1, 0, -1}, {100000, 100000, 100000, 100000}};
    for (const auto& [a, b, c, expected] : cases)
        EXPECT_EQ(MulDiv(a, b, c), expected) << a << "*" << b << "/" << c;
}

} // namespace
