// The dialog driver of the tests: a dialog nobody expects, or one that never comes, fails the test
// instead of hanging it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "platform/gui/Dialogs.h"

using guitest::ExpectDialog;
using guitest::Press;

namespace {

TEST(TestDriverTest, UnexpectedDialogFailsAndIsClosedAsCancel) {
    int result = mrNone;
    // With no expectation queued, the driver reports a nonfatal failure naming the dialog's title
    // and text. It also closes the dialog as if Cancel were pressed.
    EXPECT_NONFATAL_FAILURE(result = MessageDlg("Неожиданно", mtInformation, {mbOK}),
                            "Unexpected dialog \"Информация\": Неожиданно (no dialog expected)");
    EXPECT_EQ(result, mrCancel);
    // VerifyDialogs fails for any queued expectation that no dialog met. Each test calls it at the
    // end.
    guitest::VerifyDialogs();
}

TEST(TestDriverTest, DialogOtherThanTheExpectedOneFails) {
    ExpectDialog("Ошибка", Press("OK"));
    // The warning's title does not match, so it fails the test. The expectation is not used up by
    // that dialog.
    EXPECT_NONFATAL_FAILURE(MessageDlg("Текст", mtWarning, {mbOK}), "(expected: titled \"Ошибка\")");
    // The expectation is still there and is met by the next dialog.
    EXPECT_EQ(MessageDlg("Текст", mtError, {mbOK}), mrOk);
    guitest::VerifyDialogs();
}

TEST(TestDriverTest, ExpectedDialogThatNeverComesFails) {
    ExpectDialog("Никогда", Press("OK"));
    EXPECT_NONFATAL_FAILURE(guitest::VerifyDialogs(), "Expected dialog did not appear: titled \"Никогда\"");
}

TEST(TestDriverTest, MissingButtonFailsAndClosesTheDialog) {
    ExpectDialog("Внимание", Press("Может быть"));
    int result = mrNone;
    EXPECT_NONFATAL_FAILURE(result = MessageDlg("Текст", mtWarning, mbYesNo),
                            "No button \"Может быть\" in dialog \"Внимание\"");
    // The missing button means the dialog is closed some other way; the test only checks that it
    // did not return Yes.
    EXPECT_NE(result, mrYes);
    guitest::VerifyDialogs();
}

TEST(TestDriverTest, MatcherAndTypingIntoANamedEdit) {
    TComponentPtr<TForm> form(CreateForm<TForm>(nullptr));
    form->SetCaption("Задайте пароль");
    auto* edit = new TEdit(form.get());
    edit->SetName("Edit0");
    edit->SetParent(form.get());
    edit->SetText("старый");
    auto* ok = new TButton(form.get());
    ok->SetParent(form.get());
    ok->SetTop(40);
    ok->SetCaption("OK");
    ok->SetModalResult(mrOk);
    // This overload takes a predicate and a description in place of a title. The typing happens
    // before the modal result closes the form, as the Text check below shows.
    ExpectDialog([](TForm* d) { return d->Caption().starts_with("Задайте"); }, "the password dialog",
                 Press("OK").Type("Edit0", "Пароль 1"));
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(edit->Text(), "Пароль 1");
    ASSERT_EQ(guitest::SeenDialogs().size(), 1u);
    EXPECT_EQ(guitest::SeenDialogs()[0].FormClass, "TForm");
    // The form shown here through ShowModal is recorded with an empty Kind.
    EXPECT_EQ(guitest::SeenDialogs()[0].Kind, "");
    guitest::VerifyDialogs();
}

} // namespace
