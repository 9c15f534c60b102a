// The standard message dialog and the input dialog, driven through the real dialogs of the window
// system.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "platform/gui/Dialogs.h"

using guitest::ExpectDialog;
using guitest::Press;
using guitest::SeenDialogs;

namespace {

// Fixture with no members of its own; every test here gets its setup and teardown from
// guitest::GuiTest.
class DialogsTest : public guitest::GuiTest {};

// Each dialog kind is shown once and answered with OK. The title passed to ExpectDialog picks
// which queued answer applies. The icon is read inside the answer's check, while the dialog is
// still showing.
TEST_F(DialogsTest, KindGivesTitleAndIcon) {
    struct Case {
        TMsgDlgType type;
        const char* title;
        std::string icon;
    };
    const Case cases[] = {
        {mtWarning, "Внимание", "warning"},
        {mtError, "Ошибка", "error"},
        {mtInformation, "Информация", "information"},
        {mtConfirmation, "Подтвердите", "question"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The placeholder stays if the check never runs, so a dialog that was not answered fails
        // the icon comparison instead of matching an empty string.
        std::string icon = "<not seen>";
        ExpectDialog(c.title, Press("OK").Check([&](TForm* d) { icon = TestDriver::DialogIcon(d); }));
        EXPECT_EQ(MessageDlg("Текст сообщения", c.type, {mbOK}), mrOk);
        // ASSERT rather than EXPECT, because the [0] lookups below would index an empty list if no
        // dialog was recorded.
        ASSERT_EQ(SeenDialogs().size(), 1u);
        EXPECT_EQ(SeenDialogs()[0].Text, "Текст сообщения");
        EXPECT_EQ(SeenDialogs()[0].Kind, "message");
        EXPECT_EQ(SeenDialogs()[0].FormClass, "TMessageForm");
        EXPECT_EQ(icon, c.icon);
        // Called inside the loop, so whatever it checks is reported under this case's SCOPED_TRACE
        // rather than after all four cases.
        guitest::VerifyDialogs();
    }
}

// Each case pairs a button set with one way of answering and the result MessageDlg must return.
// The captions also fix which buttons the dialog built, and in what order.
TEST_F(DialogsTest, ButtonsAndTheirResults) {
    struct Case {
        const char* what;
        TMsgDlgButtons buttons;
        std::vector<std::string> captions;
        guitest::DialogAnswer answer;
        int expected;
    };
    using TestDriver::TKey;
    // Turns a key sent to the dialog itself into an answer. k is captured by value because the
    // answer runs later, while MessageDlg is modal.
    auto key = [](TKey k) { return guitest::Act([k](TForm* d) { TestDriver::PressKey(d, k); }); };
    // Tab to the next button, then Enter, each to what has the focus, as from the keyboard.
    auto tabThenEnter = guitest::Act([](TForm*) {
        // Starting on the default button, one Tab lands on the second button. That is why the two
        // tabThenEnter cases expect mrNo and mrCancel rather than the default's result.
        EXPECT_TRUE(TestDriver::PressKey(nullptr, TKey::Tab));
        EXPECT_TRUE(TestDriver::PressKey(nullptr, TKey::Enter));
    });
    const std::vector<std::string> yesNo{"&Да", "&Нет"};
    const std::vector<std::string> yesNoCancel{"&Да", "&Нет", "Отмена"};
    // The "No without its ampersand" case shows that Press matches a caption with its & ignored.
    // The Esc cases show that with no Cancel button Esc gives No, and closing the window counts as
    // Cancel.
    const Case cases[] = {
        {"Yes", mbYesNo, yesNo, Press("&Да"), mrYes},
        {"No without its ampersand", mbYesNo, yesNo, Press("Нет"), mrNo},
        {"Cancel", mbYesNoCancel, yesNoCancel, Press("Отмена"), mrCancel},
        {"OK of OK and Cancel", mbOKCancel, {"OK", "Отмена"}, Press("OK"), mrOk},
        {"Enter takes Yes", mbYesNoCancel, yesNoCancel, key(TKey::Enter), mrYes},
        {"Enter takes OK", mbOKCancel, {"OK", "Отмена"}, key(TKey::Enter), mrOk},
        {"Enter takes the focused No, not the default Yes", mbYesNoCancel, yesNoCancel, tabThenEnter, mrNo},
        {"Enter takes the focused Cancel, not the default OK", mbOKCancel, {"OK", "Отмена"}, tabThenEnter, mrCancel},
        {"Esc takes Cancel", mbYesNoCancel, yesNoCancel, key(TKey::Escape), mrCancel},
        {"Esc takes No without Cancel", mbYesNo, yesNo, key(TKey::Escape), mrNo},
        {"closing the box is Cancel", mbYesNoCancel, yesNoCancel, guitest::CloseByWindow(), mrCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectDialog("Подтвердите", c.answer);
        EXPECT_EQ(MessageDlg("Сохранить изменения настроек?", mtConfirmation, c.buttons), c.expected);
        ASSERT_EQ(SeenDialogs().size(), 1u);
        // Recorded captions keep their & markers, as in yesNo, even though Press accepted the bare
        // caption.
        EXPECT_EQ(SeenDialogs()[0].Buttons, c.captions);
        guitest::VerifyDialogs();
    }
}

// Markup tags must be shown as typed: the driver checks the dialog renders plain text, and the
// recorded text keeps the tags and quotes unchanged.
TEST_F(DialogsTest, MessageIsPlainText) {
    ExpectDialog("Ошибка", Press("OK").Check([&](TForm* d) { EXPECT_TRUE(TestDriver::ShownAsPlainText(d)); }));
    MessageDlg("Cannot open file \"<b>x</b>.dat\"", mtError, {mbOK});
    ASSERT_EQ(SeenDialogs().size(), 1u);
    EXPECT_EQ(SeenDialogs()[0].Text, "Cannot open file \"<b>x</b>.dat\"");
}

TEST_F(DialogsTest, MessageDialogIsTheActiveFormWithNamedParts) {
    // The screen's active-form handler is replaced for this test, so the previous one is kept and
    // put back after the dialog.
    const TNotifyEvent saved = Screen->OnActiveFormChange();
    std::vector<std::string> activated;
    Screen->SetOnActiveFormChange([&](TObject* sender) {
        EXPECT_EQ(sender, Screen);
        // The null check skips changes that leave no active form. The final comparison therefore
        // expects exactly one activation: the message form.
        if (TForm* form = Screen->ActiveForm())
            activated.push_back(form->ClassName());
    });
    // Inside the check the modal dialog must be the active form. Its parts are reached by
    // component name, and the form itself has an empty name and a zero tag.
    ExpectDialog("Внимание", Press("&Нет").Check([](TForm* d) {
        TForm* form = Screen->ActiveForm();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form, d);
        EXPECT_EQ(form->ClassName(), "TMessageForm");
        EXPECT_EQ(form->Name(), "");
        EXPECT_EQ(form->Tag(), 0);
        // Four controls match the label, the image and the two buttons of mbYesNo that are looked
        // up below.
        EXPECT_EQ(form->ControlCount(), 4);
        auto* message = dynamic_cast<TLabel*>(form->FindComponent("Message"));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->Caption(), "Запуск программы не может быть продолжен, завершить программу?");
        EXPECT_NE(dynamic_cast<TImage*>(form->FindComponent("Image")), nullptr);
        auto* yes = dynamic_cast<TButton*>(form->FindComponent("Yes"));
        ASSERT_NE(yes, nullptr);
        EXPECT_EQ(yes->Caption(), "&Да");
        EXPECT_EQ(yes->ModalResult(), mrYes);
        // Yes is the default button, taken by Enter, and No the cancel button, taken by Esc,
        // matching the Enter and Esc cases of ButtonsAndTheirResults.
        EXPECT_TRUE(yes->Default());
        EXPECT_TRUE(dynamic_cast<TButton*>(form->FindComponent("No"))->Cancel());
    }));
    EXPECT_EQ(MessageDlg("Запуск программы не может быть продолжен, завершить программу?", mtWarning, mbYesNo), mrNo);
    // Restored before returning, because the installed handler captures activated by reference and
    // that vector dies with this function.
    Screen->SetOnActiveFormChange(saved);
    EXPECT_EQ(activated, std::vector<std::string>{"TMessageForm"});
}

// CreateMessageDialog builds the form without showing it, so the tag can be set before ShowModal.
// Reading the tag back from the active form proves the shown form is this object.
TEST_F(DialogsTest, CreatedDialogCanBeMarkedBeforeShowing) {
    TComponentPtr<TMessageForm> form(CreateMessageDialog("Готово", mtInformation, {mbOK}));
    form->SetTag(7);
    int tagSeen = 0;
    ExpectDialog("Информация", Press("OK").Check([&](TForm*) { tagSeen = Screen->ActiveForm()->Tag(); }));
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(tagSeen, 7);
}

TEST_F(DialogsTest, InputQueryReturnsTheTypedText) {
    std::string value = "старое";
    // The check sees the edit prefilled with value's current contents, since InputQuery takes
    // value both in and out.
    ExpectDialog("Ввод", Press("OK").Type("", "Новое значение").Check([](TForm* d) {
        TForm* form = Screen->ActiveForm();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form, d);
        EXPECT_EQ(form->ClassName(), "TForm");
        EXPECT_EQ(form->Name(), "");
        // The controls come in the order label, edit, OK, Cancel, so they are reached by index.
        ASSERT_EQ(form->ControlCount(), 4);
        EXPECT_NE(dynamic_cast<TLabel*>(form->Controls(0)), nullptr);
        auto* edit = dynamic_cast<TEdit*>(form->Controls(1));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->Text(), "старое");
        EXPECT_EQ(dynamic_cast<TButton*>(form->Controls(2))->Caption(), "OK");
        EXPECT_EQ(dynamic_cast<TButton*>(form->Controls(3))->Caption(), "Отмена");
        EXPECT_EQ(TestDriver::DialogKind(d), "input");
    }));
    EXPECT_TRUE(InputQuery("Ввод", "Значение:", value));
    EXPECT_EQ(value, "Новое значение");
    ASSERT_EQ(SeenDialogs().size(), 1u);
    // The recorded text is the prompt, not the title or the entered value.
    EXPECT_EQ(SeenDialogs()[0].Text, "Значение:");
    guitest::VerifyDialogs();

    ExpectDialog("Ввод", Press("Отмена").Type("", "не то"));
    EXPECT_FALSE(InputQuery("Ввод", "Значение:", value));
    // Cancel returns false, and value keeps what the earlier OK put there rather than the text
    // typed this time.
    EXPECT_EQ(value, "Новое значение");
    guitest::VerifyDialogs();

    ExpectDialog("Ввод", guitest::Act([](TForm* d) { TestDriver::PressKey(d, TestDriver::TKey::Escape); }));
    // Esc cancels, so InputBox returns its third argument.
    EXPECT_EQ(InputBox("Ввод", "Значение:", "по умолчанию"), "по умолчанию");
}

// Validation moves the focus, then reports: after the report the focus is where it was put.
TEST_F(DialogsTest, ActiveWindowAndFocusComeBackAfterADialog) {
    TComponentPtr<TForm> form(CreateForm<TForm>(nullptr));
    form->SetCaption("Настройки");
    auto* first = new TEdit(form.get());
    first->SetParent(form.get());
    auto* second = new TEdit(form.get());
    second->SetParent(form.get());
    second->SetTop(40);
    form->Show();
    // Activation comes through window-system events, so the test waits for it instead of checking
    // at once.
    ASSERT_TRUE(guitest::WaitFor([&] { return form->Active(); }));
    // The second edit is focused first and then the first, so each pass moves focus away from
    // where the last pass left it. Without this, the second pass would succeed even if focus were
    // never restored.
    for (TEdit* edit : {second, first}) {
        edit->SetFocus();
        ExpectDialog("Ошибка", Press("OK"));
        MessageDlg("Неверный диапазон номеров карт", mtError, {mbOK});
        guitest::VerifyDialogs();
        // Focus returns through events after the modal dialog ends, hence the wait.
        EXPECT_TRUE(guitest::WaitFor([&] { return edit->Focused(); }));
        EXPECT_EQ(Screen->ActiveForm(), form.get());
    }
}

// A form asking a question while it closes: the nested message box is answered too.
TEST_F(DialogsTest, NestedDialogsAreAnsweredInTurn) {
    TComponentPtr<TForm> form(CreateForm<TForm>(nullptr));
    form->SetCaption("Настройки");
    auto* ok = new TButton(form.get());
    ok->SetParent(form.get());
    ok->SetCaption("OK");
    ok->SetModalResult(mrOk);
    form->OnCloseQuery = [](TObject*, bool& canClose) {
        // The close is allowed only on Yes, so Cancel in the nested confirmation keeps the form
        // open.
        canClose = MessageDlg("Сохранить изменения настроек?", mtConfirmation, mbYesNoCancel) == mrYes;
    };
    // Answers are consumed in order. The first OK triggers a confirmation answered Cancel, which
    // keeps the form open. The second OK's confirmation is answered Yes, which lets ShowModal
    // return mrOk.
    ExpectDialog("Настройки", Press("OK"));
    ExpectDialog("Подтвердите", Press("Отмена"));
    ExpectDialog("Настройки", Press("OK"));
    ExpectDialog("Подтвердите", Press("&Да"));
    EXPECT_EQ(form->ShowModal(), mrOk);
    std::vector<std::string> titles;
    for (const auto& seen : SeenDialogs())
        titles.push_back(seen.Title);
    // The nested confirmations are recorded in order, between the form's own entries.
    EXPECT_EQ(titles, (std::vector<std::string>{"Настройки", "Подтвердите", "Настройки", "Подтвердите"}));
}

} // namespace
