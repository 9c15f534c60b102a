// The password dialogs: setting a password with its checks, entering one against the loaded
// record, and the record itself.
#include <gtest/gtest.h>

#include "TestForms.h"
#include "forms/PasswordSetForm.h"
#include "forms/Pswd.h"
#include "platform/gui/Dialogs.h"

using namespace formtest;
using guitest::DialogAnswer;
using guitest::ExpectDialog;
using guitest::Press;
using guitest::SeenDialogs;
using testsupport::TempDir;

namespace {

// The message an EWrongPassword must carry: the ANSI text converted to UTF-8, with "!" appended.
std::string WrongPasswordMessage() {
    return AnsiToUtf8(WrongPasswordText()) + "!";
}

std::string EditText(TForm* dialog, const char* name) {
    // A missing component, or one that is not an edit, gives "<no edit>", so the comparison fails
    // with that text instead of crashing.
    const auto* edit = dynamic_cast<TEdit*>(dialog->FindComponent(name));
    return edit ? edit->Text() : "<no edit>";
}

// What the edit shows while it holds text; its own text is put back.
std::string ShownWhileHolding(TEdit* edit, const std::string& text) {
    // The edit's own text is saved and restored, so measuring what the edit shows leaves the
    // dialog's content as it was. For "abc" and star masking the result is "***".
    const std::string saved = edit->Text();
    edit->SetText(text);
    const std::string shown = TestDriver::ShownText(edit);
    edit->SetText(saved);
    return shown;
}

// Adds nothing to FormTest; it gives these tests their own suite name.
class PasswordDialogTest : public FormTest {};

// ---------------------------------------------------------------------------------------------
// Set-password dialog

TEST_F(PasswordDialogTest, SetDialogDecodesItsCaptionsAndKeepsItsLayout) {
    // Before creation the captions are still the stored Base64 texts.
    TComponentPtr<TDlgSetValue> raw(new TDlgSetValue(nullptr));
    EXPECT_EQ(raw->Caption(), "x+Dk4Ony5SDv4PDu6/w=");
    EXPECT_EQ(raw->Label1->Caption(), "wuLl5Ojy5SDv4PDu6/w6");
    // The undecoded instance is destroyed before the created one is made.
    raw.reset();

    // Created through CreateForm, the same class shows readable captions, so it is the creation
    // that decodes them.
    TComponentPtr<TDlgSetValue> dialog(CreateForm<TDlgSetValue>(nullptr));
    EXPECT_EQ(dialog->Caption(), "Задайте пароль");
    EXPECT_EQ(dialog->Label2->Caption(), "Задайте пароль для доступа к настройкам");
    EXPECT_EQ(dialog->Label1->Caption(), "Введите пароль:");
    EXPECT_EQ(dialog->Label3->Caption(), "Повторите пароль:");
    EXPECT_EQ(dialog->OKBtn->Caption(), "OK");
    EXPECT_EQ(dialog->CancelBtn->Caption(), "Отмена");

    EXPECT_EQ(dialog->BorderStyle(), bsDialog);
    EXPECT_EQ(dialog->Position(), poScreenCenter);
    EXPECT_EQ(dialog->ClientWidth(), 387);
    EXPECT_EQ(dialog->ClientHeight(), 196);
    EXPECT_EQ(dialog->Font()->Name(), "Tahoma");
    // A height of -13 matches size 10 at 96 pixels per inch, as FontTest checks.
    EXPECT_EQ(dialog->Font()->Height(), -13);
    EXPECT_EQ(dialog->Label2->Font()->Name(), "Arial");
    EXPECT_EQ(dialog->Label2->Font()->Height(), -19);
    EXPECT_EQ(dialog->Label2->Font()->Color(), clNavy);
    EXPECT_EQ(dialog->Edit0->BoundsRect(), (TRect{8, 67, 369, 91}));
    EXPECT_EQ(dialog->Edit1->BoundsRect(), (TRect{8, 123, 369, 147}));
    EXPECT_EQ(dialog->OKBtn->BoundsRect(), (TRect{214, 161, 289, 186}));
    EXPECT_EQ(dialog->CancelBtn->BoundsRect(), (TRect{295, 161, 370, 186}));
    EXPECT_EQ(dialog->Edit0->PasswordChar(), '*');
    EXPECT_EQ(dialog->Edit1->PasswordChar(), '*');
    EXPECT_EQ(ShownWhileHolding(dialog->Edit0, "abc"), "***");
    // OK is the default button and Cancel the cancel button, which is what lets Enter check and
    // Escape cancel in the keyboard tests.
    EXPECT_TRUE(dialog->OKBtn->Default());
    EXPECT_TRUE(dialog->CancelBtn->Cancel());
    // Tab orders 0 to 3 give the stops Edit0, Edit1, OKBtn, CancelBtn that the keyboard test
    // walks.
    EXPECT_EQ(dialog->Edit0->TabOrder(), 0);
    EXPECT_EQ(dialog->Edit1->TabOrder(), 1);
    EXPECT_EQ(dialog->OKBtn->TabOrder(), 2);
    EXPECT_EQ(dialog->CancelBtn->TabOrder(), 3);
}

TEST_F(PasswordDialogTest, SetDialogChecksThePasswordOnOK) {
    struct Case {
        const char* what;
        std::string first, second;
        std::string message; // "" when accepted
    };
    // Length is checked before the other rules. "аб😀" counts three characters and is refused as
    // too short, though it would also fail the code page, while "пароль😀" has seven and reaches
    // the code-page check. Four characters, blanks included, are long enough.
    const Case cases[] = {
        {"three characters", "abc", "abc", "Слишком короткий пароль"},
        {"length is checked before the repetition", "abc", "xyz", "Слишком короткий пароль"},
        {"empty", "", "", "Слишком короткий пароль"},
        {"letter case counts", "abcd", "abcD", "Пароли не совпадают"},
        {"repetition missing", "abcd", "", "Пароли не совпадают"},
        {"four characters", "abcd", "abcd", ""},
        {"four blanks", "    ", "    ", ""},
        {"Cyrillic letters count as one character each", "пАр0", "пАр0", ""},
        {"character outside the code page", "пароль😀", "пароль😀",
         "Пароль содержит символ, который нельзя сохранить в файле настроек. Выберите другой пароль"},
        {"three characters and an emoji are too short", "аб😀", "аб😀", "Слишком короткий пароль"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TComponentPtr<TDlgSetValue> dialog(CreateForm<TDlgSetValue>(Application));
        // The answer fills both edits and presses OK.
        ExpectDialog(IsSetPasswordDialog, "set-password dialog",
                     Press("OK").Type("Edit0", c.first).Type("Edit1", c.second));
        if (!c.message.empty()) {
            // A refused password brings up an error box with OK alone. After it the dialog is
            // still open and is given up with Cancel, and Check confirms both texts were kept.
            ExpectDialog("Ошибка", Press("OK"));
            // Still open with its texts; give up.
            ExpectDialog(IsSetPasswordDialog, "set-password dialog again", Press("Отмена").Check([&](TForm* d) {
                EXPECT_EQ(EditText(d, "Edit0"), c.first);
                EXPECT_EQ(EditText(d, "Edit1"), c.second);
            }));
        }
        const bool accepted = dialog->Execute();
        EXPECT_EQ(accepted, c.message.empty());
        if (!c.message.empty()) {
            // ASSERT_GE guards the index below; SeenDialogs()[1] is the error box.
            ASSERT_GE(SeenDialogs().size(), 2u);
            EXPECT_EQ(SeenDialogs()[1].Text, c.message);
            EXPECT_EQ(SeenDialogs()[1].Buttons, std::vector<std::string>{"OK"});
        } else {
            EXPECT_EQ(SeenDialogs().size(), 1u);
            // The password in the code page in which it is digested.
            EXPECT_EQ(dialog->GetPassword(), Utf8ToAnsi(c.first));
        }
        guitest::VerifyDialogs();
    }
}

TEST_F(PasswordDialogTest, SetDialogCancelAndCloseBoxAreNotChecked) {
    // Three ways of closing: the Cancel button, the window's close box, and Escape sent to the
    // dialog itself.
    for (DialogAnswer answer : {Press("Отмена"), guitest::CloseByWindow(),
                                guitest::Act([](TForm* d) { TestDriver::PressKey(d, TestDriver::TKey::Escape); })}) {
        TComponentPtr<TDlgSetValue> dialog(CreateForm<TDlgSetValue>(Application));
        // "ab" is too short, so a check would bring up an error box; a single seen dialog shows
        // none was run.
        ExpectDialog(IsSetPasswordDialog, "set-password dialog", answer.Type("Edit0", "ab"));
        EXPECT_FALSE(dialog->Execute());
        EXPECT_EQ(SeenDialogs().size(), 1u);
        guitest::VerifyDialogs();
    }
}

TEST_F(PasswordDialogTest, SetDialogGetPasswordGivesWindows1251Bytes) {
    TComponentPtr<TDlgSetValue> dialog(CreateForm<TDlgSetValue>(Application));
    ExpectSetPassword("Ёжик№1");
    ASSERT_TRUE(dialog->Execute());
    // The literal is split so that "1" stays its own character; written together, the hex escape
    // would take the 1 as one more hex digit.
    EXPECT_EQ(dialog->GetPassword(), "\xa8\xe6\xe8\xea\xb9"
                                     "1");
}

// ---------------------------------------------------------------------------------------------
// Enter-password dialog

TEST_F(PasswordDialogTest, PromptDialogShowsTheCaptionAndTheUnscrambledPrompt) {
    // The caption is taken from PromptCaption, so it is set before either dialog is made.
    PromptCaption = "Заголовок программы";
    TComponentPtr<TDlgGetValue> raw(new TDlgGetValue(nullptr));
    // Held scrambled until the dialog is created.
    EXPECT_NE(raw->Label1->Caption(), AnsiToUtf8(PasswordPromptText()));
    raw.reset();

    TComponentPtr<TDlgGetValue> dialog(CreateForm<TDlgGetValue>(nullptr));
    EXPECT_EQ(dialog->Caption(), "Заголовок программы");
    EXPECT_EQ(dialog->Label1->Caption(), AnsiToUtf8(PasswordPromptText()));
    EXPECT_EQ(dialog->Edit1->PasswordChar(), '*');
    EXPECT_EQ(ShownWhileHolding(dialog->Edit1, "abc"), "***");
    // The edit is the active control, so the prompt opens with the focus in it.
    EXPECT_EQ(dialog->ActiveControl(), dialog->Edit1);
    EXPECT_TRUE(dialog->Image1->HasPicture());
    EXPECT_EQ(dialog->BorderStyle(), bsDialog);
    EXPECT_EQ(dialog->Position(), poScreenCenter);
    EXPECT_EQ(dialog->ClientWidth(), 215);
    EXPECT_EQ(dialog->ClientHeight(), 92);
    EXPECT_EQ(dialog->Image1->BoundsRect(), (TRect{6, 14, 70, 78}));
    EXPECT_EQ(dialog->Edit1->BoundsRect(), (TRect{75, 25, 207, 49}));
    EXPECT_EQ(dialog->Button1->Caption(), "OK");
    EXPECT_TRUE(dialog->Button1->Default());
    EXPECT_EQ(dialog->Button2->Caption(), "Отмена");
    EXPECT_TRUE(dialog->Button2->Cancel());
}

// A record for password, with the digest copied into block too (block 2 holds it anyway).
TPasswordRecord RecordWithDigestIn(const std::string& password, size_t block) {
    // A normal record, whose block 2 already holds the digest. The digest is then written over the
    // block at offset block * PasswordBlockSize; for block 3 that is the fourth block.
    TPasswordRecord record = BuildPasswordRecord(Utf8ToAnsi(password));
    const TPasswordDigest digest = PasswordDigest(Utf8ToAnsi(password));
    // block must lie inside the record, or the copy would run past its end.
    std::copy(digest.begin(), digest.end(), record.begin() + block * PasswordBlockSize);
    return record;
}

TEST_F(PasswordDialogTest, PromptPasswordAcceptsOnlyTheRightPassword) {
    // PromptPassword returning counts as Accepted, EAbort as Aborted and EWrongPassword as Wrong;
    // any other exception leaves the test.
    enum TOutcome { Accepted, Wrong, Aborted };
    struct Case {
        const char* what;
        TPasswordRecord record;
        size_t recordSize;
        uint32_t mask;
        DialogAnswer answer;
        TOutcome outcome;
    };
    const auto typed = [](const std::string& password) { return Press("OK").Type("Edit1", password); };
    // Built once; every case holds its own copy.
    const TPasswordRecord record = BuildPasswordRecord(Utf8ToAnsi("пароль"));
    // The mask chooses which blocks may match the entered digest. With 0 none does, so even the
    // right password is Wrong, while 1u << 3, with the digest copied into block 3, accepts
    // "другой". A record loaded with only 40 bytes is Wrong too.
    const Case cases[] = {
        {"right password", record, PasswordRecordSize, DigestBlockMask, typed("пароль"), Accepted},
        {"other letter case", record, PasswordRecordSize, DigestBlockMask, typed("Пароль"), Wrong},
        {"empty entry", record, PasswordRecordSize, DigestBlockMask, typed(""), Wrong},
        {"character outside the code page", record, PasswordRecordSize, DigestBlockMask, typed("пароль😀"), Wrong},
        {"Cancel", record, PasswordRecordSize, DigestBlockMask, Press("Отмена").Type("Edit1", "пароль"), Aborted},
        {"close box", record, PasswordRecordSize, DigestBlockMask, guitest::CloseByWindow(), Aborted},
        {"no block accepted", record, PasswordRecordSize, 0, typed("пароль"), Wrong},
        {"mask names another block", RecordWithDigestIn("другой", 3), PasswordRecordSize, 1u << 3, typed("другой"),
         Accepted},
        {"damaged short record", record, 40, DigestBlockMask, typed("пароль"), Wrong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // recordSize is passed apart from the record, so a full array can be loaded short.
        LoadPasswordRecord(c.record.data(), c.recordSize);
        SetAcceptedBlockMask(c.mask);
        ExpectDialog(IsPasswordPrompt, "password prompt", c.answer);
        try {
            PromptPassword();
            EXPECT_EQ(c.outcome, Accepted);
            // An accepted password leaves the entered digest in blocks 0 and 5 of the working
            // copy.
            EXPECT_TRUE(SameBlock(5)) << "the entered digest is in blocks 0 and 5";
        } catch (const EAbort&) {
            EXPECT_EQ(c.outcome, Aborted);
        } catch (const EWrongPassword& e) {
            EXPECT_EQ(c.outcome, Wrong);
            EXPECT_EQ(e.Message(), WrongPasswordMessage());
        }
        // Exactly one dialog, the prompt, whatever the outcome: a wrong password is reported by
        // the exception, not by a box.
        EXPECT_EQ(SeenDialogs().size(), 1u);
        guitest::VerifyDialogs();
    }
    // Puts the default mask back so later tests see the usual accepted blocks.
    SetAcceptedBlockMask(DigestBlockMask);
}

TEST_F(PasswordDialogTest, SameBlockComparesWithBlockZero) {
    TPasswordRecord record{};
    // Each byte holds its own index, so two blocks compare equal only where one was copied over
    // the other.
    for (size_t i = 0; i < record.size(); ++i)
        record[i] = static_cast<uint8_t>(i);
    // Block 0 is copied into block 4, the one block besides 0 that SameBlock must find equal.
    std::copy_n(record.begin(), PasswordBlockSize, record.begin() + 4 * PasswordBlockSize);
    LoadPasswordRecord(record.data());
    // PasswordWork gives back the loaded record unchanged.
    EXPECT_EQ(PasswordWork(), record);
    // Block 0 is compared with itself and always matches.
    EXPECT_TRUE(SameBlock(0));
    EXPECT_TRUE(SameBlock(4));
    EXPECT_FALSE(SameBlock(1));
    EXPECT_FALSE(SameBlock(5));
}

// Two records built from one password must agree in the digest block and differ before and after
// it, so each build fills those bytes anew.
TEST_F(PasswordDialogTest, RecordsOfOnePasswordShareOnlyTheDigest) {
    const std::string password = Utf8ToAnsi("пароль");
    const TPasswordRecord a = TFormSettingsBaseNoService::BuildPasswordRecord(password);
    const TPasswordRecord b = TFormSettingsBaseNoService::BuildPasswordRecord(password);
    const TPasswordDigest digest = PasswordDigest(password);
    // The digest block starts at PasswordDigestBlock * PasswordBlockSize; by the messages below it
    // covers bytes 32 to 47.
    const auto digestAt = [](const TPasswordRecord& r) { return r.begin() + PasswordDigestBlock * PasswordBlockSize; };
    EXPECT_TRUE(std::equal(digest.begin(), digest.end(), digestAt(a)));
    EXPECT_TRUE(std::equal(digest.begin(), digest.end(), digestAt(b)));
    EXPECT_FALSE(std::equal(a.begin(), digestAt(a), b.begin())) << "bytes 0 to 31 repeat";
    EXPECT_FALSE(std::equal(digestAt(a) + PasswordBlockSize, a.end(), digestAt(b) + PasswordBlockSize))
        << "bytes 48 to 95 repeat";
}

// A tree without a record is refused with CorruptFileMessage before any prompt, so no dialog is
// seen. The form's own tree, which has one, passes once the prompt is answered with Password.
TEST_F(PasswordDialogTest, VerifyPasswordNeedsARecord) {
    TempDir dir;
    const auto form = StartForm(dir, *TreeWithPassword());
    // A return and an EAbort are both failures; only an Exception carrying CorruptFileMessage
    // passes.
    try {
        form->VerifyPassword(TParamSection());
        FAIL() << "a tree without a record passed";
    } catch (const EAbort&) {
        FAIL() << "a tree without a record was a silent abort";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), CorruptFileMessage);
    }
    EXPECT_TRUE(SeenDialogs().empty());

    ExpectPrompt(Password);
    EXPECT_NO_THROW(form->VerifyPassword(*form->Params()));
}

} // namespace
