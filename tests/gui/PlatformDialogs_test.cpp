// The standard message dialog and the input dialog, driven through the real Qt dialogs.
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "platform/gui/Dialogs.h"

using guitest::ExpectDialog;
using guitest::Press;
using guitest::SeenDialogs;

namespace {

class DialogsTest : public guitest::GuiTest {};

TEST_F(DialogsTest, KindGivesTitleAndIcon) {
    struct Case {
        TMsgDlgType type;
        const char* title;
        QMessageBox::Icon icon;
    };
    const Case cases[] = {
        {mtWarning, "Внимание", QMessageBox::Warning},
        {mtError, "Ошибка", QMessageBox::Critical},
        {mtInformation, "Информация", QMessageBox::Information},
        {mtConfirmation, "Подтвердите", QMessageBox::Question},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        ExpectDialog(c.title, Press("OK").Check([&](QWidget* d) { icon = qobject_cast<QMessageBox*>(d)->icon(); }));
        EXPECT_EQ(MessageDlg("Текст сообщения", c.type, {mbOK}), mrOk);
        ASSERT_EQ(SeenDialogs().size(), 1u);
        EXPECT_EQ(SeenDialogs()[0].Text, "Текст сообщения");
        EXPECT_EQ(SeenDialogs()[0].Kind, "message");
        EXPECT_EQ(SeenDialogs()[0].FormClass, "TMessageForm");
        EXPECT_EQ(icon, c.icon);
        guitest::VerifyDialogs();
    }
}

TEST_F(DialogsTest, ButtonsAndTheirResults) {
    struct Case {
        const char* what;
        TMsgDlgButtons buttons;
        std::vector<std::string> captions;
        guitest::DialogAnswer answer;
        int expected;
    };
    auto key = [](Qt::Key k) { return guitest::Act([k](QWidget* d) { guitest::SendKey(d, k); }); };
    // Tab to the next button, then Enter, each to what has the focus, as from the keyboard.
    auto tabThenEnter = guitest::Act([](QWidget*) {
        guitest::SendKey(QApplication::focusWidget(), Qt::Key_Tab);
        guitest::SendKey(QApplication::focusWidget(), Qt::Key_Return);
    });
    const std::vector<std::string> yesNo{"&Да", "&Нет"};
    const std::vector<std::string> yesNoCancel{"&Да", "&Нет", "Отмена"};
    const Case cases[] = {
        {"Yes", mbYesNo, yesNo, Press("&Да"), mrYes},
        {"No without its ampersand", mbYesNo, yesNo, Press("Нет"), mrNo},
        {"Cancel", mbYesNoCancel, yesNoCancel, Press("Отмена"), mrCancel},
        {"OK of OK and Cancel", mbOKCancel, {"OK", "Отмена"}, Press("OK"), mrOk},
        {"Enter takes Yes", mbYesNoCancel, yesNoCancel, key(Qt::Key_Return), mrYes},
        {"Enter takes OK", mbOKCancel, {"OK", "Отмена"}, key(Qt::Key_Return), mrOk},
        {"Enter takes the focused No, not the default Yes", mbYesNoCancel, yesNoCancel, tabThenEnter, mrNo},
        {"Enter takes the focused Cancel, not the default OK", mbOKCancel, {"OK", "Отмена"}, tabThenEnter, mrCancel},
        {"Esc takes Cancel", mbYesNoCancel, yesNoCancel, key(Qt::Key_Escape), mrCancel},
        {"Esc takes No without Cancel", mbYesNo, yesNo, key(Qt::Key_Escape), mrNo},
        {"closing the box is Cancel", mbYesNoCancel, yesNoCancel, guitest::CloseByWindow(), mrCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectDialog("Подтвердите", c.answer);
        EXPECT_EQ(MessageDlg("Сохранить изменения настроек?", mtConfirmation, c.buttons), c.expected);
        ASSERT_EQ(SeenDialogs().size(), 1u);
        EXPECT_EQ(SeenDialogs()[0].Buttons, c.captions);
        guitest::VerifyDialogs();
    }
}

TEST_F(DialogsTest, MessageIsPlainText) {
    QMessageBox* box = nullptr;
    ExpectDialog("Ошибка", Press("OK").Check([&](QWidget* d) {
        box = qobject_cast<QMessageBox*>(d);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
    }));
    MessageDlg("Cannot open file \"<b>x</b>.dat\"", mtError, {mbOK});
    ASSERT_EQ(SeenDialogs().size(), 1u);
    EXPECT_EQ(SeenDialogs()[0].Text, "Cannot open file \"<b>x</b>.dat\"");
}

TEST_F(DialogsTest, MessageDialogIsTheActiveFormWithNamedParts) {
    const TNotifyEvent saved = Screen->OnActiveFormChange();
    std::vector<std::string> activated;
    Screen->SetOnActiveFormChange([&](TObject* sender) {
        EXPECT_EQ(sender, Screen);
        if (TForm* form = Screen->ActiveForm())
            activated.push_back(form->ClassName());
    });
    ExpectDialog("Внимание", Press("&Нет").Check([](QWidget* d) {
        TForm* form = Screen->ActiveForm();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Widget(), d);
        EXPECT_EQ(form->ClassName(), "TMessageForm");
        EXPECT_EQ(form->Name(), "");
        EXPECT_EQ(form->Tag(), 0);
        EXPECT_EQ(form->ControlCount(), 4);
        auto* message = dynamic_cast<TLabel*>(form->FindComponent("Message"));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->Caption(), "Запуск программы не может быть продолжен, завершить программу?");
        EXPECT_NE(dynamic_cast<TImage*>(form->FindComponent("Image")), nullptr);
        auto* yes = dynamic_cast<TButton*>(form->FindComponent("Yes"));
        ASSERT_NE(yes, nullptr);
        EXPECT_EQ(yes->Caption(), "&Да");
        EXPECT_EQ(yes->ModalResult(), mrYes);
        EXPECT_TRUE(yes->Default());
        EXPECT_TRUE(dynamic_cast<TButton*>(form->FindComponent("No"))->Cancel());
    }));
    EXPECT_EQ(MessageDlg("Запуск программы не может быть продолжен, завершить программу?", mtWarning, mbYesNo), mrNo);
    Screen->SetOnActiveFormChange(saved);
    EXPECT_EQ(activated, std::vector<std::string>{"TMessageForm"});
}

TEST_F(DialogsTest, CreatedDialogCanBeMarkedBeforeShowing) {
    TComponentPtr<TMessageForm> form(CreateMessageDialog("Готово", mtInformation, {mbOK}));
    form->SetTag(7);
    int tagSeen = 0;
    ExpectDialog("Информация", Press("OK").Check([&](QWidget*) { tagSeen = Screen->ActiveForm()->Tag(); }));
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(tagSeen, 7);
}

TEST_F(DialogsTest, InputQueryReturnsTheTypedText) {
    std::string value = "старое";
    ExpectDialog("Ввод", Press("OK").Type("", "Новое значение").Check([](QWidget* d) {
        TForm* form = Screen->ActiveForm();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Widget(), d);
        EXPECT_EQ(form->ClassName(), "TForm");
        EXPECT_EQ(form->Name(), "");
        ASSERT_EQ(form->ControlCount(), 4);
        EXPECT_NE(dynamic_cast<TLabel*>(form->Controls(0)), nullptr);
        auto* edit = dynamic_cast<TEdit*>(form->Controls(1));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->Text(), "старое");
        EXPECT_EQ(dynamic_cast<TButton*>(form->Controls(2))->Caption(), "OK");
        EXPECT_EQ(dynamic_cast<TButton*>(form->Controls(3))->Caption(), "Отмена");
        EXPECT_EQ(d->property("krDialogKind").toString(), "input");
    }));
    EXPECT_TRUE(InputQuery("Ввод", "Значение:", value));
    EXPECT_EQ(value, "Новое значение");
    ASSERT_EQ(SeenDialogs().size(), 1u);
    EXPECT_EQ(SeenDialogs()[0].Text, "Значение:");
    guitest::VerifyDialogs();

    ExpectDialog("Ввод", Press("Отмена").Type("", "не то"));
    EXPECT_FALSE(InputQuery("Ввод", "Значение:", value));
    EXPECT_EQ(value, "Новое значение");
    guitest::VerifyDialogs();

    ExpectDialog("Ввод", guitest::Act([](QWidget* d) { guitest::SendKey(d, Qt::Key_Escape); }));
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
    ASSERT_TRUE(guitest::WaitFor([&] { return form->Active(); }));
    for (TEdit* edit : {second, first}) {
        edit->SetFocus();
        ExpectDialog("Ошибка", Press("OK"));
        MessageDlg("Неверный диапазон номеров карт", mtError, {mbOK});
        guitest::VerifyDialogs();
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
        canClose = MessageDlg("Сохранить изменения настроек?", mtConfirmation, mbYesNoCancel) == mrYes;
    };
    ExpectDialog("Настройки", Press("OK"));
    ExpectDialog("Подтвердите", Press("Отмена"));
    ExpectDialog("Настройки", Press("OK"));
    ExpectDialog("Подтвердите", Press("&Да"));
    EXPECT_EQ(form->ShowModal(), mrOk);
    std::vector<std::string> titles;
    for (const auto& seen : SeenDialogs())
        titles.push_back(seen.Title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Настройки", "Подтвердите", "Настройки", "Подтвердите"}));
}

} // namespace
