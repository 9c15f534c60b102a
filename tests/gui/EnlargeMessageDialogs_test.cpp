// The message-dialog enlarger: which dialogs it adjusts, the scale it chooses and where it puts them.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "platform/gui/Dialogs.h"
#include "ui/EnlargeMessageDialogs.h"

using guitest::ExpectDialog;
using guitest::Press;

namespace {

class EnlargeTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        // The four global options are saved before being overwritten, so TearDown can put back
        // whatever they held and no test's settings reach the next one; StartValuesOfTheOptions
        // depends on this.
        FSaved = {MsgDlgFontSize, MsgDlgFontName, MsgDlgFontBold, MsgDlgCenterOnMainForm};
        // The values the program sets at start.
        MsgDlgFontSize = 10;
        MsgDlgFontName = "DejaVu Serif";
        MsgDlgFontBold = false;
        MsgDlgCenterOnMainForm = true;
    }
    void TearDown() override {
        // The base class's teardown runs first; then the application's components, such as a main
        // form made by MakeMainForm, are destroyed and its state reset, so the next test starts
        // without a main form; the options are restored last.
        guitest::GuiTest::TearDown();
        Application->DestroyComponents();
        Application->ResetState();
        MsgDlgFontSize = FSaved.Size;
        MsgDlgFontName = FSaved.Name;
        MsgDlgFontBold = FSaved.Bold;
        MsgDlgCenterOnMainForm = FSaved.Center;
    }

    // Records the active form's font and outer bounds when the dialog is answered.
    struct TSeen {
        std::string FontName;
        int FontSize = 0;
        bool Bold = false;
        std::string ShownFamily;
        int Left = 0, Top = 0, Width = 0, Height = 0;
    };
    // The returned check ignores the form it is given and reads Screen->ActiveForm instead; it
    // holds seen by reference, so seen must outlive the dialog, and a failed ASSERT_NE only leaves
    // the lambda, not the test.
    static std::function<void(TForm*)> Record(TSeen& seen) {
        return [&seen](TForm*) {
            TForm* form = Screen->ActiveForm();
            ASSERT_NE(form, nullptr);
            seen = TSeen{form->Font()->Name(),
                         form->Font()->Size(),
                         (form->Font()->Style() & fsBold) != 0,
                         TestDriver::ShownFont(form).Family,
                         form->Left(),
                         form->Top(),
                         form->Width(),
                         form->Height()};
        };
    }

    // A main form at a known place.
    TForm* MakeMainForm(int left, int top, int width, int height) {
        TForm* main = nullptr;
        // Application->CreateForm is what makes this form the main form that
        // MsgDlgCenterOnMainForm centres dialogs on.
        Application->CreateForm(main);
        main->SetCaption("Главная");
        main->Show();
        main->SetBounds(left, top, width, height);
        return main;
    }

private:
    // The fields follow the order of the brace list in SetUp, which fills them positionally.
    struct {
        int Size;
        std::string Name;
        bool Bold;
        bool Center;
    } FSaved;
};

TEST_F(EnlargeTest, InstalledWhenTheProgramStarts) {
    // The enlarger object exists and has hooked Screen's active-form-change event, which is how it
    // reaches each dialog as it becomes active.
    ASSERT_NE(EnlargeMsgDlg(), nullptr);
    EXPECT_TRUE(static_cast<bool>(Screen->OnActiveFormChange()));
}

TEST_F(EnlargeTest, StartValuesOfTheOptions) {
    // SetUp changed them; the saved ones are what the unit starts with unless a test before
    // changed them for good, which the fixture prevents.
    TearDown();
    EXPECT_EQ(MsgDlgFontSize, 12);
    EXPECT_EQ(MsgDlgFontName, "Arial");
    EXPECT_TRUE(MsgDlgFontBold);
    EXPECT_FALSE(MsgDlgCenterOnMainForm);
    SetUp();
}

TEST_F(EnlargeTest, MessageDialogGetsTheFontAndIsCentredOnTheScreenWithoutMainForm) {
    TSeen seen;
    ExpectDialog("Ошибка", Press("OK").Check(Record(seen)));
    MessageDlg("Испорчен файл настроек, запуск программы невозможен", mtError, {mbOK});
    EXPECT_EQ(seen.FontName, "DejaVu Serif");
    EXPECT_EQ(seen.FontSize, 10);
    EXPECT_FALSE(seen.Bold);
    EXPECT_EQ(seen.ShownFamily, "DejaVu Serif");
    // With no main form the screen is the reference; std::max clamps a dialog larger than the
    // screen to 0. Example: screen 800 wide, dialog 300 gives Left (800 - 300) / 2 = 250.
    EXPECT_EQ(seen.Left, std::max(0, (Screen->Width() - seen.Width) / 2));
    EXPECT_EQ(seen.Top, std::max(0, (Screen->Height() - seen.Height) / 2));
}

TEST_F(EnlargeTest, MessageDialogIsCentredOnTheMainForm) {
    TForm* main = MakeMainForm(100, 60, 600, 500);
    TSeen seen;
    ExpectDialog("Подтвердите", Press("Отмена").Check(Record(seen)));
    MessageDlg("Сохранить изменения настроек?", mtConfirmation, mbYesNoCancel);
    // Main form at 100, 60, 600 x 500; a dialog 300 wide gives Left 100 + (600 - 300) / 2 = 250.
    EXPECT_EQ(seen.Left, main->Left() + (main->Width() - seen.Width) / 2);
    EXPECT_EQ(seen.Top, main->Top() + (main->Height() - seen.Height) / 2);

    // Switched off, the screen is the reference again.
    MsgDlgCenterOnMainForm = false;
    ExpectDialog("Подтвердите", Press("Отмена").Check(Record(seen)));
    MessageDlg("Сохранить изменения настроек?", mtConfirmation, mbYesNoCancel);
    EXPECT_EQ(seen.Left, (Screen->Width() - seen.Width) / 2);
}

TEST_F(EnlargeTest, NegativePositionBecomesZero) {
    MakeMainForm(0, 0, 60, 40);
    TSeen seen;
    ExpectDialog("Информация", Press("OK").Check(Record(seen)));
    MessageDlg("Новый пароль вступит в силу после сохранения настроек", mtInformation, {mbOK});
    // These two asserts guard the premise: only a dialog larger than the main form gives a
    // negative offset, e.g. width 300 gives 0 + (60 - 300) / 2 = -120, which must be clamped to 0.
    ASSERT_GT(seen.Width, 60);
    ASSERT_GT(seen.Height, 40);
    EXPECT_EQ(seen.Left, 0);
    EXPECT_EQ(seen.Top, 0);
}

TEST_F(EnlargeTest, BoldOptionMakesBoldAndItsAbsenceKeepsBold) {
    TSeen seen;
    MsgDlgFontBold = true;
    ExpectDialog("Внимание", Press("OK").Check(Record(seen)));
    MessageDlg("Укажите URL API", mtWarning, {mbOK});
    EXPECT_TRUE(seen.Bold);
    // Exactly one dialog, so the bold seen is that of the MessageDlg just shown.
    EXPECT_TRUE(guitest::SeenDialogs().size() == 1);

    MsgDlgFontBold = false;
    // The dialog is built directly and made bold before it is shown; with the option off the bold
    // stays, while the font name is still replaced.
    TComponentPtr<TMessageForm> form(CreateMessageDialog("Укажите URL API", mtWarning, {mbOK}));
    form->Font()->SetStyle(fsBold);
    ExpectDialog("Внимание", Press("OK").Check(Record(seen)));
    form->ShowModal();
    EXPECT_TRUE(seen.Bold);
    EXPECT_EQ(seen.FontName, "DejaVu Serif");
}

// Which dialogs are adjusted: message dialogs unless marked, and the unnamed four-control form.
TEST_F(EnlargeTest, ChoiceOfTheDialogs) {
    // It only inherits TForm's constructors, so it differs from a plain form by its dynamic type
    // alone, and the "form of a derived class" case shows the exact class decides.
    class TOwnDialog : public TForm {
    public:
        using TForm::TForm;
    };
    struct Case {
        const char* what;
        std::function<TForm*()> make;
        bool adjusted;
    };
    // The form gets one button plus controls - 1 labels, so controls is the total count; its font
    // is a different face, so an adjusted form shows up as a name change to DejaVu Serif.
    auto plainForm = [](const char* name, int controls, bool derived) {
        return [=]() -> TForm* {
            TForm* form = derived ? CreateForm<TOwnDialog>(nullptr) : CreateForm<TForm>(nullptr);
            form->SetName(name);
            form->SetCaption("Диалог");
            form->Font()->SetName("DejaVu Sans Mono");
            auto* ok = new TButton(form);
            ok->SetParent(form);
            ok->SetCaption("OK");
            ok->SetModalResult(mrOk);
            for (int i = 1; i < controls; ++i) {
                auto* label = new TLabel(form);
                label->SetParent(form);
            }
            return form;
        };
    };
    // A nonzero tag marks a message dialog the enlarger must leave alone.
    auto messageDialog = [](int tag) {
        return [=]() -> TForm* {
            TMessageForm* form = CreateMessageDialog("Текст", mtInformation, {mbOK});
            form->SetCaption("Диалог");
            form->SetTag(tag);
            return form;
        };
    };
    const Case cases[] = {
        {"message dialog", messageDialog(0), true},
        {"marked message dialog", messageDialog(1), false},
        {"unnamed form with four controls", plainForm("", 4, false), true},
        {"named form with four controls", plainForm("FormInput", 4, false), false},
        {"unnamed form with three controls", plainForm("", 3, false), false},
        {"unnamed form with five controls", plainForm("", 5, false), false},
        {"form of a derived class", plainForm("", 4, true), false},
    };
    MsgDlgFontName = "DejaVu Serif";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TComponentPtr<TForm> form(c.make());
        TSeen seen;
        ExpectDialog("Диалог", Press("OK").Check(Record(seen)));
        form->ShowModal();
        EXPECT_EQ(seen.FontName == "DejaVu Serif", c.adjusted) << seen.FontName;
        // Checked per case, so a dialog that never appeared is caught before the next case queues
        // its own expectation.
        guitest::VerifyDialogs();
    }
}

TEST_F(EnlargeTest, InputDialogIsAdjustedAndItsPromptIsAsWideAsItsEdit) {
    for (const char* prompt : {"Имя:", "Очень длинная подсказка к полю ввода, длиннее самого поля ввода"}) {
        SCOPED_TRACE(prompt);
        TSeen seen;
        // Different sentinels make the equality fail if the check never runs.
        int labelWidth = -1, editWidth = -2;
        ExpectDialog("Ввод", Press("OK").Check([&](TForm* d) {
            Record(seen)(d);
            TForm* form = Screen->ActiveForm();
            // Controls(0) is the prompt label and Controls(1) the edit; both a short prompt and
            // one longer than the edit must end up as wide as the edit.
            labelWidth = form->Controls(0)->Width();
            editWidth = form->Controls(1)->Width();
        }));
        std::string value;
        InputQuery("Ввод", prompt, value);
        EXPECT_EQ(seen.FontName, "DejaVu Serif");
        EXPECT_EQ(labelWidth, editWidth);
        guitest::VerifyDialogs();
    }
}

// EnlargeDialog on a form that is not shown, whose sizes are all known.
class EnlargeDialogTest : public EnlargeTest {
protected:
    // The dialog is never shown: client 205 x 100 and an edit at 8, 30, 150 x 24, kept in Edit so
    // the test can read its bounds after scaling.
    TForm* MakeDialog(const std::string& fontName, int fontHeight) {
        TForm* form = CreateForm<TForm>(nullptr);
        form->Font()->SetName(fontName);
        form->Font()->SetHeight(fontHeight);
        form->SetClientWidth(205);
        form->SetClientHeight(100);
        Edit = new TEdit(form);
        Edit->SetParent(form);
        Edit->SetBounds(8, 30, 150, 24);
        return form;
    }
    TEdit* Edit = nullptr;
};

TEST_F(EnlargeDialogTest, LargerFactorDecidesTheScale) {
    enum TDecides { Height, Width, Tie };
    struct Case {
        const char* what;
        const char* oldName;
        int oldHeight;
        const char* newName;
        int newSize;
        bool bold;
        TDecides decides;
        TRect edit;      // the edit, at 8, 30, 150 x 24 before
        int clientWidth; // 205 before
    };
    // Text height of "0" and width of "01": DejaVu Sans 13 px 15 and 17, DejaVu Sans Mono 13 px 15
    // and 16, 20 px 24 and 24; DejaVu Sans bold 20 px 24 and 28; Liberation Mono 27 px 30 and 32.
    const Case cases[] = {
        {"height grows more: by 24/15", "DejaVu Sans", -13, "DejaVu Sans Mono", 15, false, Height,
         TRect{13, 48, 13 + 240, 48 + 38}, 328},
        {"width grows more: by 28/16", "DejaVu Sans Mono", -13, "DejaVu Sans", 15, true, Width,
         TRect{14, 53, 14 + 263, 53 + 42}, 359},
        {"both grow alike: by 32/16, which is 30/15", "DejaVu Sans Mono", -13, "Liberation Mono", 20, false, Tie,
         TRect{16, 60, 16 + 300, 60 + 48}, 410},
        {"no change", "DejaVu Sans", -13, "DejaVu Sans", 10, false, Tie, TRect{8, 30, 8 + 150, 30 + 24}, 205},
    };
    MsgDlgCenterOnMainForm = false;
    // Each case scales by the larger of newH / oldH and newW / oldW and rounds to nearest.
    // Example: 24/15 = 1.6 beats 24/16 = 1.5, so the edit becomes 12.8 → 13, 48, 240, 38.4 → 38,
    // and client width 205 × 1.6 = 328; at 28/16 = 1.75, 52.5 → 53 and 358.75 → 359.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TComponentPtr<TForm> form(MakeDialog(c.oldName, c.oldHeight));
        TCanvas before, after;
        before.Font()->Assign(*form->Font());
        after.Font()->SetName(c.newName);
        after.Font()->SetSize(c.newSize);
        after.Font()->SetStyle(c.bold ? TFontStyles{fsBold} : TFontStyles{0});
        const long long oldH = before.TextHeight("0"), oldW = before.TextWidth("01");
        const long long newH = after.TextHeight("0"), newW = after.TextWidth("01");
        // The two ratios are compared by cross-multiplying in long long, which avoids division and
        // its rounding.
        const TDecides measured = newH * oldW > newW * oldH ? Height : newH * oldW < newW * oldH ? Width : Tie;
        // If the installed fonts measure differently from the comment above, the test stops here
        // rather than checking against wrong numbers.
        ASSERT_EQ(measured, c.decides) << "font metrics differ from the ones above: " << oldH << " " << oldW << " "
                                       << newH << " " << newW;

        MsgDlgFontName = c.newName;
        MsgDlgFontSize = c.newSize;
        MsgDlgFontBold = c.bold;
        TEnlargeMsgDlg::EnlargeDialog(form.get());
        EXPECT_EQ(Edit->BoundsRect(), c.edit);
        EXPECT_EQ(form->ClientWidth(), c.clientWidth);
        EXPECT_EQ(form->Font()->Name(), c.newName);
        EXPECT_EQ(form->Font()->Size(), c.newSize);
        EXPECT_EQ((form->Font()->Style() & fsBold) != 0, c.bold);
    }
}

TEST_F(EnlargeDialogTest, NegativeOddDifferenceIsHalvedTowardZero) {
    // The configured font is the dialog's own, so its size stays 205 x 100.
    MsgDlgFontName = "DejaVu Sans";
    MsgDlgFontSize = 10;
    TComponentPtr<TForm> dialog(MakeDialog("DejaVu Sans", -13));
    // The outer size: the client's, and on Windows the frame, which Windows adds at once.
    const int width = dialog->Width(), height = dialog->Height();
    TForm* main = nullptr;
    Application->CreateForm(main);
    // Differences of -5 and +1: 200 x 101 where the dialog has no frame yet.
    main->SetBounds(100, 50, width - 5, height + 1);
    ASSERT_EQ(main->Width(), width - 5);
    // The dialog is centred on the main form. The width difference -5 halves toward zero to -2, so
    // Left is 100 - 2 = 98; the height difference +1 halves to 0, so Top stays 50.
    TEnlargeMsgDlg::EnlargeDialog(dialog.get());
    // With the dialog's own font configured the scale is 1, so the size is unchanged.
    EXPECT_EQ(dialog->ClientWidth(), 205);
    EXPECT_EQ(dialog->Width(), width);
    EXPECT_EQ(dialog->Left(), 98);
    EXPECT_EQ(dialog->Top(), 50);
}

TEST_F(EnlargeTest, RemovalDetachesAndInstallationReplacesTheHandler) {
    // Removal deletes the enlarger, clears Screen's event and empties the font-name option.
    EnlargeMessageDialogsFinalization();
    EXPECT_EQ(EnlargeMsgDlg(), nullptr);
    EXPECT_FALSE(static_cast<bool>(Screen->OnActiveFormChange()));
    EXPECT_EQ(MsgDlgFontName, "");

    // Not installed: the dialog keeps the window system's font.
    MsgDlgFontName = "DejaVu Serif";
    TSeen seen;
    ExpectDialog("Ошибка", Press("OK").Check(Record(seen)));
    MessageDlg("Текст", mtError, {mbOK});
    EXPECT_NE(seen.FontName, "DejaVu Serif");
    guitest::VerifyDialogs();

    bool otherCalled = false;
    // This handler is set before initialization; because it is never called afterwards,
    // initialization replaces the existing handler rather than chaining to it.
    Screen->SetOnActiveFormChange([&](TObject*) { otherCalled = true; });
    EnlargeMessageDialogsInitialization();
    ASSERT_NE(EnlargeMsgDlg(), nullptr);
    ExpectDialog("Ошибка", Press("OK").Check(Record(seen)));
    MessageDlg("Текст", mtError, {mbOK});
    EXPECT_FALSE(otherCalled);
    EXPECT_EQ(seen.FontName, "DejaVu Serif");
}

} // namespace
