// The message dialog and the input dialog: their layout in dialog units of the fake metrics and
// how they end. The default font's characters are 6 pixels wide and its lines 13 high, so a
// horizontal dialog unit is 6/4 pixel and a vertical one 13/8: margins 12 and 13, spacing 15
// and 16, buttons 75x23 with 6 between them, text wrapped at 512 (half the screen).
#include "tests/gui/fake/FakeTest.h"

namespace {

// Name is the component name. Caption is the text shown on the peer. Left and Result come from the
// control. The defaulted equality lets vectors of these be compared in order.
struct TButtonAt {
    std::string Name;
    std::string Caption;
    int Left;
    int Result;
    bool Default, Cancel;
    bool operator==(const TButtonAt&) const = default;
};

// This gives gtest readable output when the expected and actual button lists differ.
std::ostream& operator<<(std::ostream& out, const TButtonAt& b) {
    return out << b.Name << " '" << b.Caption << "' at " << b.Left << " result " << b.Result
               << (b.Default ? " default" : "") << (b.Cancel ? " cancel" : "");
}

// Client is the expected client size. Label is the message's bounds. ButtonTop is shared by every
// button. ButtonsAt lists the buttons in the order they appear among the form's controls.
struct TMessageCase {
    const char* Name;
    std::string Message;
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    TSize Client;
    TRect Label;
    int ButtonTop;
    std::vector<TButtonAt> ButtonsAt;
};

void PrintTo(const TMessageCase& c, std::ostream* out) {
    *out << c.Name;
}

class MessageDialogLayout : public FakeGuiTest, public ::testing::WithParamInterface<TMessageCase> {};

TEST_P(MessageDialogLayout, InDialogUnits) {
    const TMessageCase& c = GetParam();
    // TComponentPtr holds the dialog for the length of the test. The checks below expect it to be
    // unnamed and owned by Application.
    TComponentPtr<TMessageForm> form(CreateMessageDialog(c.Message, c.Type, c.Buttons));
    EXPECT_EQ(form->Name(), "");
    EXPECT_EQ(form->Owner(), Application);
    EXPECT_EQ(StandardDialogKind(form.get()), "message");
    EXPECT_EQ(Fake::Form(form.get()).BorderStyle, bsDialog);
    EXPECT_EQ(form->Position(), poScreenCenter);
    EXPECT_EQ((TSize{form->ClientWidth(), form->ClientHeight()}), c.Client);

    auto* image = dynamic_cast<TImage*>(form->FindComponent("Image"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->BoundsRect(), Box(12, 13, 32, 32));
    EXPECT_TRUE(image->HasPicture());

    auto* label = dynamic_cast<TLabel*>(form->FindComponent("Message"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->BoundsRect(), c.Label);
    EXPECT_TRUE(label->WordWrap());

    std::vector<TButtonAt> buttons;
    // Buttons are collected in Controls order, so ButtonsAt has to list them in that same order.
    for (int i = 0; i < form->ControlCount(); ++i)
        if (auto* b = dynamic_cast<TButton*>(form->Controls(i))) {
            EXPECT_EQ(b->Top(), c.ButtonTop) << b->Name();
            EXPECT_EQ(b->Width(), 75);
            EXPECT_EQ(b->Height(), 23);
            // The peer must be told the same default state that the control reports.
            EXPECT_EQ(Fake::Button(b).Default, b->Default());
            buttons.push_back(
                {b->Name(), Fake::Peer(b).Caption, b->Left(), b->ModalResult(), b->Default(), b->Cancel()});
        }
    EXPECT_EQ(buttons, c.ButtonsAt);
    // The image and the message label are the only controls besides the buttons.
    EXPECT_EQ(form->ControlCount(), 2 + static_cast<int>(c.ButtonsAt.size()));
}

// Yes and No are 75 wide with 6 between them, at 12 and 12+75+6=93. In a Yes/No dialog the No
// button is also the cancel button.
const TButtonAt Yes{"Yes", "&Да", 12, mrYes, true, false};
const TButtonAt No{"No", "&Нет", 93, mrNo, false, true};

// 40 words of 4 letters wrap after 17 words (504 pixels): three lines.
std::string LongMessage() {
    // Seventeen words are 17×4+16=84 characters, which is 504 pixels. Eighteen would be 89
    // characters, 534 pixels, past the 512 limit.
    std::string text = "word";
    for (int i = 1; i < 40; ++i)
        text += " word";
    return text;
}

// In "Ok" the width is 12+32+15+30+12=101 and the height is 13+32+16+23+13=97. The button sits at
// (101-75)/2=13. Rows of buttons wider than the content set the width instead: 24+156=180 and
// 24+237=261. "Wrapped" gives 12+32+15+504+12=575, with buttons at 13+39+16=68. "Empty" is held at
// the 99 of a single button's row. An empty button set still produces OK.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageDialogLayout,
    ::testing::Values(
        // The text "Hello" is 30x13; the icon and the text take 32 + 15 + 30, 32 high.
        TMessageCase{"Ok",
                     "Hello",
                     mtInformation,
                     {mbOK},
                     {101, 97},
                     Box(59, 13, 30, 13),
                     61,
                     {{"OK", "OK", 13, mrOk, true, true}}},
        TMessageCase{"None",
                     "Hello",
                     mtInformation,
                     {},
                     {101, 97},
                     Box(59, 13, 30, 13),
                     61,
                     {{"OK", "OK", 13, mrOk, true, true}}},
        TMessageCase{"YesNo", "Hello", mtConfirmation, mbYesNo, {180, 97}, Box(59, 13, 30, 13), 61, {Yes, No}},
        TMessageCase{"OkCancel",
                     "Hello",
                     mtWarning,
                     mbOKCancel,
                     {180, 97},
                     Box(59, 13, 30, 13),
                     61,
                     {{"OK", "OK", 12, mrOk, true, false}, {"Cancel", "Отмена", 93, mrCancel, false, true}}},
        TMessageCase{"YesNoCancel",
                     "Hello",
                     mtError,
                     mbYesNoCancel,
                     {261, 97},
                     Box(59, 13, 30, 13),
                     61,
                     {Yes, {"No", "&Нет", 93, mrNo, false, false}, {"Cancel", "Отмена", 174, mrCancel, false, true}}},
        TMessageCase{"Wrapped",
                     LongMessage(),
                     mtWarning,
                     {mbOK},
                     {575, 104},
                     Box(59, 13, 504, 39),
                     68,
                     {{"OK", "OK", 250, mrOk, true, true}}},
        TMessageCase{"Lines",
                     "Line one\nLine two longer",
                     mtWarning,
                     {mbOK},
                     {161, 97},
                     Box(59, 13, 90, 26),
                     61,
                     {{"OK", "OK", 43, mrOk, true, true}}},
        TMessageCase{
            "Empty", "", mtWarning, {mbOK}, {99, 97}, Box(59, 13, 6, 13), 61, {{"OK", "OK", 12, mrOk, true, true}}}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TTypeCase {
    TMsgDlgType Type;
    const char* Caption;
    const char* Picture;
};

void PrintTo(const TTypeCase& c, std::ostream* out) {
    *out << c.Caption;
}

class MessageDialogType : public FakeGuiTest, public ::testing::WithParamInterface<TTypeCase> {};

TEST_P(MessageDialogType, GivesTitleAndIcon) {
    // Only the dialog type changes across these cases. The title and the icon name must reach both
    // the form and its peers.
    TComponentPtr<TMessageForm> form(CreateMessageDialog("x", GetParam().Type, mbOKCancel));
    EXPECT_EQ(form->Caption(), GetParam().Caption);
    EXPECT_EQ(Fake::Form(form.get()).Caption, GetParam().Caption);
    auto* image = dynamic_cast<TImage*>(form->FindComponent("Image"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Picture(), GetParam().Picture);
    EXPECT_EQ(Fake::Image(image).Picture, GetParam().Picture);
}

INSTANTIATE_TEST_SUITE_P(Types, MessageDialogType,
                         ::testing::Values(TTypeCase{mtWarning, "Внимание", "system/warning"},
                                           TTypeCase{mtError, "Ошибка", "system/error"},
                                           TTypeCase{mtInformation, "Информация", "system/information"},
                                           TTypeCase{mtConfirmation, "Подтвердите", "system/question"}));

struct TAnswerCase {
    const char* Name;
    TMsgDlgButtons Buttons;
    std::function<void(TForm*)> Answer;
    int Result;
};

void PrintTo(const TAnswerCase& c, std::ostream* out) {
    *out << c.Name;
}

class MessageDialogAnswer : public FakeGuiTest, public ::testing::WithParamInterface<TAnswerCase> {};

TEST_P(MessageDialogAnswer, MessageDlgReturnsIt) {
    TRect outer;
    // The step gets the active form, which is expected to be the dialog that MessageDlg shows. It
    // records the dialog's outer bounds before answering.
    UserSteps({[&] {
        TForm* dialog = Backend::ActiveForm();
        outer = dialog->BoundsRect();
        GetParam().Answer(dialog);
    }});
    EXPECT_EQ(MessageDlg("Hello", mtConfirmation, GetParam().Buttons), GetParam().Result);
    // Centred in the work area: the client size and the fake's frame of 16x38.
    const int width = GetParam().Buttons.Contains(mbCancel) ? 277 : 196;
    EXPECT_EQ(outer, Box((1024 - width) / 2, (728 - 135) / 2, width, 135));
}

// Looks up the button by component name and sends the peer's click event for it.
void Press(TForm* dialog, const char* name) {
    TPeerEvents::Clicked(static_cast<TControl*>(dialog->FindComponent(name)));
}

// Enter presses the default button, Yes. Escape goes to the cancel button, which is Cancel when
// there is one and No otherwise. The close box gives mrCancel even when there is no Cancel button.
INSTANTIATE_TEST_SUITE_P(
    Answers, MessageDialogAnswer,
    ::testing::Values(TAnswerCase{"Yes", mbYesNoCancel, [](TForm* d) { Press(d, "Yes"); }, mrYes},
                      TAnswerCase{"No", mbYesNoCancel, [](TForm* d) { Press(d, "No"); }, mrNo},
                      TAnswerCase{"EnterOnFirstButton", mbYesNoCancel, [](TForm* d) { TPeerEvents::Enter(d); }, mrYes},
                      TAnswerCase{"EscCancel", mbYesNoCancel, [](TForm* d) { TPeerEvents::Escape(d); }, mrCancel},
                      TAnswerCase{"EscNo", mbYesNo, [](TForm* d) { TPeerEvents::Escape(d); }, mrNo},
                      TAnswerCase{"CloseBox", mbYesNo, [](TForm* d) { TPeerEvents::CloseRequested(d); }, mrCancel}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------------------------
// InputQuery: 270 wide (180 units), prompt at 12,13 up to 246 wide (164 units), the edit 5 below
// it, the buttons (50x14 units: 75x23) 15 below the edit at 57 and 138, a margin of 13 below.

struct TInputForm {
    TForm* Form;
    TLabel* Prompt;
    TEdit* Edit;
    TButton* Ok;
    TButton* Cancel;
};

// Expects exactly four controls in the order prompt, edit, OK, Cancel. A control of another type
// at one of these positions gives null there.
TInputForm InputForm() {
    auto* form = Backend::ActiveForm();
    EXPECT_EQ(form->ControlCount(), 4);
    return TInputForm{form, dynamic_cast<TLabel*>(form->Controls(0)), dynamic_cast<TEdit*>(form->Controls(1)),
                      dynamic_cast<TButton*>(form->Controls(2)), dynamic_cast<TButton*>(form->Controls(3))};
}

using InputDialog = FakeGuiTest;

TEST_F(InputDialog, HasPromptEditAndButtonsInDialogUnits) {
    std::string value = "old";
    UserSteps({[] {
        const TInputForm f = InputForm();
        ASSERT_TRUE(f.Prompt && f.Edit && f.Ok && f.Cancel);
        EXPECT_EQ(StandardDialogKind(f.Form), "input");
        EXPECT_EQ(f.Form->Caption(), "Title");
        EXPECT_EQ(Fake::Form(f.Form).BorderStyle, bsDialog);
        EXPECT_EQ(f.Prompt->Caption(), "Name:");
        EXPECT_EQ(f.Prompt->Left(), 12);
        EXPECT_EQ(f.Prompt->Top(), 13);
        EXPECT_EQ(f.Prompt->Height(), 13);
        // The edit sits at 13+13+5=31 and is 246 wide, the same width as the prompt.
        EXPECT_EQ(f.Edit->BoundsRect(), Box(12, 31, 246, 21));
        EXPECT_EQ(f.Edit->Text(), "old");
        EXPECT_EQ(Fake::Edit(f.Edit).MaxLength, 255);
        EXPECT_TRUE(Fake::Edit(f.Edit).AllSelected);
        // The buttons sit at 31+21+15=67. Their row is 75+6+75=156 wide, so it starts at
        // (270-156)/2=57, and Cancel starts at 57+81=138. The client height is 67+23+13=103.
        EXPECT_EQ(f.Ok->BoundsRect(), Box(57, 67, 75, 23));
        EXPECT_EQ(f.Cancel->BoundsRect(), Box(138, 67, 75, 23));
        EXPECT_EQ(Fake::Peer(f.Ok).Caption, "OK");
        EXPECT_EQ(Fake::Peer(f.Cancel).Caption, "Отмена");
        EXPECT_TRUE(f.Ok->Default());
        EXPECT_TRUE(f.Cancel->Cancel());
        EXPECT_EQ((TSize{f.Form->ClientWidth(), f.Form->ClientHeight()}), (TSize{270, 103}));
        // The edit is the first tab stop and has the focus.
        EXPECT_EQ(Fake::FocusedControl(), f.Edit);
        // Escape ends the dialog, which lets InputQuery return.
        TPeerEvents::Escape(f.Form);
    }});
    EXPECT_FALSE(InputQuery("Title", "Name:", value));
    EXPECT_EQ(value, "old");
}

// The prompt wraps at the dialog's width only, not at the width of an empty caption: "Your name:"
// takes one line.
TEST_F(InputDialog, PromptWrapsAtTheDialogsWidthOnly) {
    std::string value;
    UserSteps({[] {
        const TInputForm f = InputForm();
        EXPECT_EQ(f.Prompt->Height(), 13);
        EXPECT_EQ(f.Edit->Top(), 31);
        TPeerEvents::Escape(f.Form);
    }});
    // The result is not checked here. Only the layout inside the step matters.
    InputQuery("Title", "Your name:", value);
}

struct TInputCase {
    const char* Name;
    // Act works on the open dialog. Accepted and Value are what InputQuery is expected to return
    // and leave in its argument.
    std::function<void(const TInputForm&)> Act;
    bool Accepted;
    const char* Value;
};

void PrintTo(const TInputCase& c, std::ostream* out) {
    *out << c.Name;
}

class InputAnswer : public FakeGuiTest, public ::testing::WithParamInterface<TInputCase> {};

TEST_P(InputAnswer, GivesTheEditedValueOnlyOnOk) {
    // Value starts as "old" and is expected to change only on acceptance.
    std::string value = "old";
    UserSteps({[this] { GetParam().Act(InputForm()); }});
    EXPECT_EQ(InputQuery("Title", "Name:", value), GetParam().Accepted);
    EXPECT_EQ(value, GetParam().Value);
    // The dialog has to be freed on every way out, accepted or not.
    EXPECT_EQ(Application->ComponentCount(), 0) << "the dialog is freed";
}

INSTANTIATE_TEST_SUITE_P(Answers, InputAnswer,
                         ::testing::Values(TInputCase{"EditAndOk",
                                                      [](const TInputForm& f) {
                                                          Fake::Edit(f.Edit).UserEdit("new");
                                                          TPeerEvents::Clicked(f.Ok);
                                                      },
                                                      true, "new"},
                                           TInputCase{"TypeAndEnter",
                                                      [](const TInputForm& f) {
                                                          Fake::Type(f.Edit, "new");
                                                          // Enter presses the default OK button, so the typed
                                                          // text is accepted.
                                                          TPeerEvents::Enter(f.Form);
                                                      },
                                                      true, "new"},
                                           TInputCase{"EditAndCancel",
                                                      [](const TInputForm& f) {
                                                          Fake::Edit(f.Edit).UserEdit("new");
                                                          TPeerEvents::Clicked(f.Cancel);
                                                      },
                                                      false, "old"},
                                           TInputCase{"CloseBox",
                                                      [](const TInputForm& f) {
                                                          Fake::Edit(f.Edit).UserEdit("new");
                                                          // Closing the window throws away the edit, the same
                                                          // as Cancel.
                                                          TPeerEvents::CloseRequested(f.Form);
                                                      },
                                                      false, "old"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(InputDialog, InputBoxGivesTheDefaultUnlessAccepted) {
    // The two steps are used in order, one for each InputBox call: the first escapes and the
    // second accepts a typed value.
    UserSteps({[] { TPeerEvents::Escape(InputForm().Form); },
               [] {
                   const TInputForm f = InputForm();
                   Fake::Edit(f.Edit).UserEdit("typed");
                   TPeerEvents::Enter(f.Form);
               }});
    EXPECT_EQ(InputBox("T", "P", "default"), "default");
    EXPECT_EQ(InputBox("T", "P", "default"), "typed");
}

} // namespace
