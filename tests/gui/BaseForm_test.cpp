// The base settings form's life: start-up with a new, an existing, a damaged or a guarded settings
// file, the save question on closing, the password change and the placement on the screen.
#include <gtest/gtest.h>

#include "TestForms.h"
#include "forms/Pswd.h"
#include "platform/gui/Dialogs.h"
#include "share/units32/PasswordRecord.h"
#include "share/units32/Utility.h"

using namespace formtest;
using guitest::ExpectDialog;
using guitest::Press;
using guitest::SeenDialogs;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// Refuses every byte, as a full disk would.
class TFailingStream : public TStream {
public:
    // Read, Write and Seek all report zero bytes, so any save through this stream comes up short
    // at its first write.
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
};

// A WriteFilter that ignores the real file stream it is given and returns the refusing one in its
// place.
TStreamFilter FailingWrites() {
    return [](TStream&) { return std::unique_ptr<TStream>(std::make_unique<TFailingStream>()); };
}

// Built from the running program's version, so the expected title follows whatever version the
// build carries.
std::string ExpectedTitle() {
    return "Тестовые настройки. Версия " + GetFileVersionText("") + " © www.kestrel-loyalty.example";
}

// The wrong-password text is kept in the ANSI code page; it is converted to UTF-8 and given a
// trailing "!" to match the text the error dialog shows.
std::string WrongPasswordMessage() {
    return AnsiToUtf8(WrongPasswordText()) + "!";
}

// A tree that passes the form's validation as it stands.
std::unique_ptr<TParamSection> ValidTree() {
    // Starts from TreeWithPassword, so the prompt accepts Password, and adds the values the form's
    // checks look at.
    auto tree = TreeWithPassword();
    tree->GetValue("APIURL", true, TParamValueKind::String).SetAsString("https://old.example");
    tree->GetValue("BonusDiscountCode", true, TParamValueKind::Integer).SetAsInteger(5);
    tree->GetValue("ClearingCardCode", true, TParamValueKind::Int64).SetInt64(7);
    tree->GetValue("Notes", true, TParamValueKind::String).SetAsString("note");
    tree->GetValue("NoLabelText", true, TParamValueKind::String).SetAsString("x");
    return tree;
}

// Dialog titles in the order the dialogs were shown.
std::vector<std::string> Titles() {
    std::vector<std::string> titles;
    for (const auto& seen : SeenDialogs())
        titles.push_back(seen.Title);
    return titles;
}

class BaseFormTest : public FormTest {};

// With no settings file yet, start-up first writes an empty file, then the set-password dialog
// stores the digest, then the prompt asks for the password. Each Check callback reads the disk
// while its dialog is open, which proves that order.
TEST_F(BaseFormTest, FirstStartWritesTheFileThenSetsAndAsksThePassword) {
    TempDir dir;
    ExpectDialog(IsSetPasswordDialog, "set-password dialog",
                 Press("OK").Type("Edit0", "секрет").Type("Edit1", "секрет").Check([&](TForm*) {
                     // The new file is on disk, empty, before the password is set.
                     const auto tree = ReadSettings(dir);
                     EXPECT_EQ(tree->ValueCount(), 0);
                     EXPECT_EQ(tree->SectionCount(), 0);
                 }));
    ExpectDialog(IsPasswordPrompt, "password prompt", Press("OK").Type("Edit1", "секрет").Check([&](TForm* dialog) {
        // The password reached the file before it is asked for.
        EXPECT_EQ(StoredDigest(*ReadSettings(dir)), DigestOf("секрет"));
        EXPECT_EQ(dialog->Caption(), ExpectedTitle());
    }));
    TComponentPtr<TTestSettingsForm> form(CreateTestForm(dir));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Задайте пароль", ExpectedTitle()}));
    guitest::VerifyDialogs();

    EXPECT_TRUE(Application->ShowMainForm());
    EXPECT_FALSE(Application->Terminated());
    EXPECT_EQ(form->Caption(), ExpectedTitle());
    EXPECT_EQ(form->SettingsPath(), SettingsFileIn(dir));
    ASSERT_NE(form->Params(), nullptr);
    EXPECT_EQ(StoredDigest(*form->Params()), DigestOf("секрет"));
    EXPECT_EQ(form->Params()->ValueCount(), 0);
    // The password record adds one section and no top-level values.
    EXPECT_EQ(form->Params()->SectionCount(), 1); // License

    form->Show();
    // Filling the controls from the file does not count as a change, and with logging off the
    // level group is disabled.
    EXPECT_FALSE(form->Modified());
    EXPECT_EQ(form->EditAddress->Text(), "");
    EXPECT_EQ(form->EditCode->Text(), "");
    EXPECT_FALSE(form->CheckBoxLog->Checked());
    EXPECT_EQ(form->RadioGroupLevel->ItemIndex(), 0);
    EXPECT_FALSE(form->RadioGroupLevel->Enabled());
}

TEST_F(BaseFormTest, TitleComposesCaptionVersionAndAboutText) {
    TempDir dir;
    const auto form = StartForm(dir, *TreeWithPassword());
    // Version from the build, four numbers.
    const std::string version = GetFileVersionText("");
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3) << version;
    EXPECT_EQ(form->Caption(), "Тестовые настройки. Версия " + version + " © www.kestrel-loyalty.example");
    // The password prompt's caption is the same text as the form's caption.
    EXPECT_EQ(PromptCaption, form->Caption());
    EXPECT_EQ(AcceptedBlockMask(), DigestBlockMask);
}

// A file that holds settings but no password gets one before the prompt, and its other values
// survive that write.
TEST_F(BaseFormTest, ExistingFileWithoutPasswordAsksForOneFirst) {
    TempDir dir;
    TParamSection tree;
    tree.GetValue("APIURL", true, TParamValueKind::String).SetAsString("https://kept.example");
    WriteSettings(dir, tree);

    ExpectSetPassword("пароль");
    ExpectPrompt("пароль");
    TComponentPtr<TTestSettingsForm> form(CreateTestForm(dir));
    guitest::VerifyDialogs();

    ASSERT_TRUE(Application->ShowMainForm());
    EXPECT_EQ(form->EditAddress->Text(), "https://kept.example");
    const auto saved = ReadSettings(dir);
    EXPECT_EQ(saved->ReadString("APIURL", ""), "https://kept.example");
    EXPECT_EQ(StoredDigest(*saved), DigestOf("пароль"));
}

// The core tests' reference file opens with password 1234, and its values reach the edits exactly,
// including a 19-digit card number. The form starts unmodified.
TEST_F(BaseFormTest, ReferenceFileOpensWithItsPasswordAndFillsTheControls) {
    TempDir dir;
    WriteBytes(SettingsFileIn(dir), ReadBytes(testsupport::DataPath("settings/kestrel-1234.dat")));
    ExpectPrompt("1234");
    TComponentPtr<TTestSettingsForm> form(CreateTestForm(dir));
    guitest::VerifyDialogs();

    ASSERT_TRUE(Application->ShowMainForm());
    EXPECT_EQ(form->EditAddress->Text(), "https://api.example.test/v3/operations/sync");
    EXPECT_EQ(form->EditCode->Text(), "101");
    EXPECT_EQ(form->EditCard->Text(), "9000000000000000001");
    EXPECT_FALSE(form->Modified());
}

// Every bad start ends with at most one error box, no main window, a terminated application and no
// loaded parameters, and an existing settings file stays byte for byte as it was. A damaged file,
// a wrong seed and a wrong password each give one message, while cancelling or closing a dialog
// ends the start silently.
TEST_F(BaseFormTest, FailedStartShowsOneMessageAndNoWindow) {
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> prepare;
        std::function<void()> answer; // the dialogs before the error message, if any
        std::string message;          // "" for a silent end
    };
    const auto writeGuarded = [](const std::string& password) {
        return [password](const TempDir& dir) { WriteSettings(dir, *TreeWithPassword(password)); };
    };
    // The password comparison is case-sensitive, a character the code page cannot hold does not
    // match, and an empty entry counts as wrong rather than as a cancel.
    const Case cases[] = {
        {"zero-length file", [](const TempDir& dir) { WriteBytes(SettingsFileIn(dir), {}); }, [] {},
         CorruptFileMessage},
        {"file of garbage",
         [](const TempDir& dir) {
             WriteBytes(SettingsFileIn(dir), {1, 2, 3, 4, 5, 6, 7, 8, 9});
         },
         [] {}, CorruptFileMessage},
        {"file of another seed",
         [](const TempDir& dir) { SaveSettingsFile(SettingsFileIn(dir), *TreeWithPassword(), 12345); }, [] {},
         CorruptFileMessage},
        {"wrong password", writeGuarded("1234"), [] { ExpectPrompt("4321"); }, WrongPasswordMessage()},
        {"password in another letter case", writeGuarded("abcd"), [] { ExpectPrompt("ABCD"); }, WrongPasswordMessage()},
        {"password with a character outside the code page", writeGuarded("1234"), [] { ExpectPrompt("12😀4"); },
         WrongPasswordMessage()},
        {"empty password", writeGuarded("1234"), [] { ExpectPrompt(""); }, WrongPasswordMessage()},
        {"prompt cancelled", writeGuarded("1234"),
         [] { ExpectDialog(IsPasswordPrompt, "password prompt", Press("Отмена")); }, ""},
        {"prompt closed", writeGuarded("1234"),
         [] { ExpectDialog(IsPasswordPrompt, "password prompt", guitest::CloseByWindow()); }, ""},
        {"first password refused, quit", [](const TempDir&) {},
         [] {
             ExpectDialog(IsSetPasswordDialog, "set-password dialog", Press("Отмена"));
             ExpectDialog("Внимание", Press("&Да"));
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.prepare(dir);
        // Recorded before the start, so the unchanged-file check runs only where a file existed;
        // the quit case starts without one and its start writes a new file.
        const bool existed = std::filesystem::exists(SettingsFileIn(dir));
        const auto before = existed ? ReadBytes(SettingsFileIn(dir)) : std::vector<uint8_t>{};
        c.answer();
        if (!c.message.empty())
            ExpectDialog("Ошибка", Press("OK"));
        const size_t expectedDialogs = c.message.empty() ? 0 : 1;
        TComponentPtr<TTestSettingsForm> form(CreateTestForm(dir));

        // The check is >= because cases with answers see their own dialogs before the error box,
        // which must always be the last dialog.
        ASSERT_GE(SeenDialogs().size(), expectedDialogs);
        if (!c.message.empty()) {
            EXPECT_EQ(SeenDialogs().back().Title, "Ошибка");
            EXPECT_EQ(SeenDialogs().back().Text, c.message);
            EXPECT_EQ(SeenDialogs().back().Buttons, std::vector<std::string>{"OK"});
        }
        guitest::VerifyDialogs();
        EXPECT_FALSE(Application->ShowMainForm());
        EXPECT_TRUE(Application->Terminated());
        EXPECT_EQ(form->Params(), nullptr);
        if (existed) {
            EXPECT_EQ(ReadBytes(SettingsFileIn(dir)), before) << "the file was touched";
        }
        // The form is destroyed and the application state reset before the next case, so
        // Terminated and ShowMainForm start fresh for it.
        form.reset();
        Application->ResetState();
    }
}

// Cancelling the first password and confirming the quit keeps the newly created file, which holds
// no password value.
TEST_F(BaseFormTest, QuittingAtTheFirstPasswordLeavesTheNewFileWithoutOne) {
    TempDir dir;
    ExpectDialog(IsSetPasswordDialog, "set-password dialog", Press("Отмена"));
    ExpectDialog("Внимание", Press("&Да"));
    TComponentPtr<TTestSettingsForm> form(CreateTestForm(dir));
    ASSERT_EQ(SeenDialogs().size(), 2u);
    EXPECT_EQ(SeenDialogs()[1].Text, QuitStartQuestion);
    EXPECT_EQ(SeenDialogs()[1].Buttons, (std::vector<std::string>{"&Да", "&Нет"}));
    EXPECT_FALSE(Application->ShowMainForm());
    const auto tree = ReadSettings(dir);
    EXPECT_FALSE(tree->ValueExists(PasswordValuePath));
}

// Answering No returns to the set-password dialog instead of ending the start.
TEST_F(BaseFormTest, AnsweringNoToTheQuitQuestionShowsTheDialogAgain) {
    TempDir dir;
    ExpectDialog(IsSetPasswordDialog, "set-password dialog", Press("Отмена"));
    ExpectDialog("Внимание", Press("&Нет"));
    ExpectSetPassword("abcd");
    ExpectPrompt("abcd");
    TComponentPtr<TTestSettingsForm> form(CreateTestForm(dir));
    guitest::VerifyDialogs();
    EXPECT_TRUE(Application->ShowMainForm());
    EXPECT_EQ(StoredDigest(*ReadSettings(dir)), DigestOf("abcd"));
}

TEST_F(BaseFormTest, NewFileThatCannotBeWrittenEndsTheStartWithTheFileError) {
    TempDir dir;
    // The empty last component gives the path a trailing separator, so the form looks for its
    // settings file inside a folder that does not exist.
    const std::string missing = (dir.Path() / "missing" / "").string();
    ExpectDialog("Ошибка", Press("OK"));
    TComponentPtr<TTestSettingsForm> form(CreateForm<TTestSettingsForm>(nullptr, missing));
    ASSERT_EQ(SeenDialogs().size(), 1u);
    EXPECT_EQ(SeenDialogs()[0].Text.rfind("Cannot create file", 0), 0u) << SeenDialogs()[0].Text;
    EXPECT_FALSE(Application->ShowMainForm());
    EXPECT_TRUE(Application->Terminated());
}

// Closing a changed form asks Yes, No or Cancel. Yes writes and closes, and No closes and leaves
// the file as it was. Cancel, or closing the question, keeps the window open and the change
// pending, so Modified stays true only while the window stays open.
TEST_F(BaseFormTest, SaveQuestionOnClosing) {
    struct Case {
        const char* what;
        guitest::DialogAnswer answer;
        bool closes;
        bool saved;
    };
    const Case cases[] = {
        {"Yes saves and closes", Press("&Да"), true, true},
        {"No closes without saving", Press("&Нет"), true, false},
        {"Cancel keeps the window open", Press("Отмена"), false, false},
        {"closing the question keeps the window open", guitest::CloseByWindow(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto form = StartForm(dir, *ValidTree());
        form->Show();
        // Restoring a value by hand still counts as a change.
        form->EditAddress->SetText("https://new.example");
        form->EditAddress->SetText("https://old.example");
        form->EditAddress->SetText("https://new.example");
        ASSERT_TRUE(form->Modified());

        ExpectDialog("Подтвердите", c.answer);
        form->Close();
        ASSERT_EQ(SeenDialogs().size(), 1u);
        EXPECT_EQ(SeenDialogs()[0].Text, SaveQuestion);
        EXPECT_EQ(SeenDialogs()[0].Buttons, (std::vector<std::string>{"&Да", "&Нет", "Отмена"}));
        guitest::VerifyDialogs();

        EXPECT_EQ(form->Visible(), !c.closes);
        EXPECT_EQ(form->Modified(), !c.closes);
        EXPECT_EQ(ReadSettings(dir)->ReadString("APIURL", ""), c.saved ? "https://new.example" : "https://old.example");
    }
}

// An unchanged form closes without any question, and the file bytes stay as they were.
TEST_F(BaseFormTest, ClosingUnchangedAsksNothingAndWritesNothing) {
    TempDir dir;
    const auto form = StartForm(dir, *ValidTree());
    form->Show();
    const auto before = ReadBytes(SettingsFileIn(dir));
    form->Close();
    EXPECT_TRUE(SeenDialogs().empty());
    EXPECT_FALSE(form->Visible());
    EXPECT_EQ(ReadBytes(SettingsFileIn(dir)), before);
}

// Values that no control shows, such as a Float and a script section, and the password record all
// pass through a save unchanged; only the edited field changes.
TEST_F(BaseFormTest, SaveKeepsWhatNoControlShows) {
    TempDir dir;
    auto tree = ValidTree();
    tree->GetValue("Unbound", true, TParamValueKind::Float).SetFloat(2.5);
    tree->GetSection("ScriptLibrary\\Script1", true).GetValue("Name", true, TParamValueKind::String).SetAsString("s");
    const auto form = StartForm(dir, *tree);
    form->Show();
    form->EditCode->SetText("77");
    ExpectDialog("Подтвердите", Press("&Да"));
    form->Close();
    const auto saved = ReadSettings(dir);
    EXPECT_EQ(saved->ReadInteger("BonusDiscountCode", 0), 77);
    EXPECT_EQ(saved->GetValue("Unbound").GetFloat(), 2.5);
    EXPECT_EQ(saved->ReadString("ScriptLibrary\\Script1\\Name", ""), "s");
    EXPECT_EQ(StoredDigest(*saved), DigestOf(Password));
}

// An empty address fails validation after Yes. A warning names the field and focus moves to the
// address edit, while the window stays open, modified, and the file is not written.
TEST_F(BaseFormTest, FailedValidationOnClosingKeepsTheWindowAndTheFile) {
    TempDir dir;
    const auto form = StartForm(dir, *ValidTree());
    form->Show();
    const auto before = ReadBytes(SettingsFileIn(dir));
    form->EditAddress->SetText("");
    ExpectDialog("Подтвердите", Press("&Да"));
    ExpectDialog("Внимание", Press("OK"));
    form->Close();
    ASSERT_EQ(SeenDialogs().size(), 2u);
    EXPECT_EQ(SeenDialogs()[1].Text, "Укажите Адрес сервера");
    EXPECT_TRUE(form->Visible());
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(form->ActiveControl(), form->EditAddress);
    EXPECT_EQ(ReadBytes(SettingsFileIn(dir)), before);
}

// A save through the refusing stream shows the error report and keeps the window open and
// modified, with the old file untouched. Clearing the filter then saves the same changes.
TEST_F(BaseFormTest, WriteFailureOnSaveReportsAndKeepsEverything) {
    TempDir dir;
    const auto form = StartForm(dir, *ValidTree());
    form->Show();
    const auto before = ReadBytes(SettingsFileIn(dir));
    form->EditAddress->SetText("https://new.example");
    form->WriteFilter = FailingWrites();

    ExpectDialog("Подтвердите", Press("&Да"));
    ExpectDialog([](TForm* d) { return TestDriver::DialogKind(d) == "error"; }, "error report", Press("OK"));
    form->Close();
    ASSERT_EQ(SeenDialogs().size(), 2u);
    // The reported text is the stream's error message with a full stop added.
    EXPECT_EQ(SeenDialogs()[1].Text, "Stream write error.");
    guitest::VerifyDialogs();
    EXPECT_TRUE(form->Visible());
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(ReadBytes(SettingsFileIn(dir)), before);

    // Once the disk takes the bytes again the same changes are saved.
    form->WriteFilter = nullptr;
    ExpectDialog("Подтвердите", Press("&Да"));
    form->Close();
    EXPECT_FALSE(form->Visible());
    EXPECT_EQ(ReadSettings(dir)->ReadString("APIURL", ""), "https://new.example");
}

// ---------------------------------------------------------------------------------------------
// Password change

class PasswordChangeTest : public FormTest {
protected:
    // Starts the password change through the form's button.
    void ClickChange() { TestDriver::Click(form->ButtonNewValue); }
    TempDir dir;
    TComponentPtr<TTestSettingsForm> form;
    // Each test starts from a valid tree, already unlocked with Password, and a shown form.
    void SetUp() override {
        form = StartForm(dir, *ValidTree());
        form->Show();
    }
    void TearDown() override {
        form.reset();
        FormTest::TearDown();
    }
};

// The change asks for the current password under the form's title, then for a new one, then shows
// a notice. The new digest lives only in memory and marks the form modified until Yes at closing
// writes it.
TEST_F(PasswordChangeTest, OldPasswordFirstThenTheNewOneReplacesTheRecord) {
    ExpectPrompt(Password);
    ExpectSetPassword("новый1");
    ExpectDialog("Информация", Press("OK"));
    ClickChange();
    ASSERT_EQ(SeenDialogs().size(), 3u);
    EXPECT_EQ(SeenDialogs()[0].Title, form->Caption());
    EXPECT_EQ(SeenDialogs()[1].Title, "Задайте пароль");
    EXPECT_EQ(SeenDialogs()[2].Text, NewPasswordNotice);
    guitest::VerifyDialogs();
    EXPECT_EQ(StoredDigest(*form->Params()), DigestOf("новый1"));
    EXPECT_TRUE(form->Modified());
    // Not in the file until saved.
    EXPECT_EQ(StoredDigest(*ReadSettings(dir)), DigestOf(Password));

    // A second change asks for the new password.
    ExpectPrompt("новый1");
    ExpectSetPassword("третий");
    ExpectDialog("Информация", Press("OK"));
    ClickChange();
    guitest::VerifyDialogs();
    EXPECT_EQ(StoredDigest(*form->Params()), DigestOf("третий"));

    ExpectDialog("Подтвердите", Press("&Да"));
    form->Close();
    EXPECT_EQ(StoredDigest(*ReadSettings(dir)), DigestOf("третий"));
}

TEST_F(PasswordChangeTest, AnsweringNoAtCloseKeepsTheOldPasswordInTheFile) {
    ExpectPrompt(Password);
    ExpectSetPassword("новый1");
    ExpectDialog("Информация", Press("OK"));
    ClickChange();
    guitest::VerifyDialogs();
    ExpectDialog("Подтвердите", Press("&Нет"));
    form->Close();
    EXPECT_FALSE(form->Visible());
    EXPECT_EQ(StoredDigest(*ReadSettings(dir)), DigestOf(Password));
}

// A wrong old password shows the error and stops, and cancelling at either dialog ends the change
// quietly. In all three cases the digest and Modified stay unchanged.
TEST_F(PasswordChangeTest, WrongOrCancelledOldPasswordChangesNothing) {
    ExpectPrompt("0000");
    ExpectDialog([](TForm* d) { return TestDriver::DialogKind(d) == "error"; }, "error report", Press("OK"));
    ClickChange();
    ASSERT_EQ(SeenDialogs().size(), 2u);
    EXPECT_EQ(SeenDialogs()[1].Text, WrongPasswordMessage());
    guitest::VerifyDialogs();

    ExpectDialog(IsPasswordPrompt, "password prompt", Press("Отмена"));
    ClickChange();
    EXPECT_EQ(SeenDialogs().size(), 1u);
    guitest::VerifyDialogs();

    // The old password accepted, the new one not given.
    ExpectPrompt(Password);
    ExpectDialog(IsSetPasswordDialog, "set-password dialog", Press("Отмена"));
    ClickChange();
    EXPECT_EQ(SeenDialogs().size(), 2u);
    guitest::VerifyDialogs();

    EXPECT_FALSE(form->Modified());
    EXPECT_EQ(StoredDigest(*form->Params()), DigestOf(Password));
}

// ---------------------------------------------------------------------------------------------
// Placement

TEST(FormShowBoundsTest, SizeableFormsFillTheWorkAreaHeightAndAreCentred) {
    // Sizeable forms get the work-area height minus 60, with 30 pixels above and below. Each other
    // position is (near edge + far edge - window size) / 2, truncated toward zero and never placed
    // before the area's top-left corner. For example, the monitor to the left gives (-1280 + 0 -
    // 647) / 2 = -963.5, which becomes -963. The narrow area gives -23, which is raised to 0.
    struct Case {
        const char* what;
        TRect workArea;
        int width, height;
        bool sizeable;
        TRect expected;
    };
    const Case cases[] = {
        {"full HD less task bar", {0, 0, 1920, 1040}, 647, 780, true, {636, 30, 1283, 1010}},
        {"work area below a top task bar", {0, 40, 1920, 1080}, 647, 780, true, {636, 70, 1283, 1050}},
        {"narrower than the window", {0, 0, 600, 1040}, 647, 780, true, {0, 30, 647, 1010}},
        {"second monitor to the left", {-1280, 0, 0, 1024}, 647, 780, true, {-963, 30, -316, 994}},
        {"fixed size keeps its height", {0, 0, 1920, 1040}, 400, 300, false, {760, 370, 1160, 670}},
        {"fixed size taller than the area", {0, 100, 800, 500}, 400, 600, false, {200, 100, 600, 700}},
        {"odd sums round toward zero", {0, 0, 1001, 1001}, 100, 100, false, {450, 450, 550, 550}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FormShowBounds(c.workArea, c.width, c.height, c.sizeable), c.expected);
    }
}

// Show sets the height from the monitor's work area and places the window by FormShowBounds; edits
// made before Show do not count as the user's changes.
TEST_F(BaseFormTest, ShowingPlacesTheWindowInTheWorkArea) {
    TempDir dir;
    const auto form = StartForm(dir, *TreeWithPassword());
    form->EditAddress->SetText("changed before showing");
    form->Show();
    const TRect area = form->Monitor().WorkareaRect();
    const TRect expected = FormShowBounds(area, form->Width(), form->Height(), true);
    // 60 is the 30-pixel margin above and below that the bounds rule leaves for sizeable forms.
    EXPECT_EQ(form->Height(), area.Height() - 60);
    EXPECT_EQ(form->Top(), expected.Top);
    EXPECT_EQ(form->Left(), expected.Left);
    EXPECT_GE(form->Top(), area.Top);
    EXPECT_GE(form->Left(), area.Left);
    // What happened before showing is no change of the user's.
    EXPECT_FALSE(form->Modified());
}

} // namespace
