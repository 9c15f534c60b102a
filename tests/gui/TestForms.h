// A small settings form on the base form, with one bound control of every class and Tag, and the
// helpers that start it in a scratch folder.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "forms/Relayer2SettingsNoServiceBase.h"
#include "share/units32/AnsiStrings.h"
#include "store/SettingsFile.h"
#include "tests/support/TestData.h"

namespace formtest {

// This is the default for TreeWithPassword and ExpectPrompt, so StartForm answers the prompt with
// the password the written file holds.
inline constexpr char Password[] = "1234";
inline constexpr char CorruptFileMessage[] = "Испорчен файл настроек, запуск программы невозможен";
inline constexpr char SaveQuestion[] = "Сохранить изменения настроек?";
inline constexpr char QuitStartQuestion[] = "Запуск программы не может быть продолжен, завершить программу?";
inline constexpr char NewPasswordNotice[] = "Новый пароль вступит в силу после сохранения настроек";

// Each bound edit or memo carries its setting key in Hint and has OnChange sent to the base's
// CommonControlChange. The controls cover read-only, hidden, disabled, unlabelled and label-only
// cases, and the edits use Tags 0 to 3.
class TTestSettingsForm : public TFormSettingsBaseNoService {
public:
    // Folder: where the settings file lives, with a trailing separator.
    TTestSettingsForm(TComponent* AOwner, std::string Folder)
        : TFormSettingsBaseNoService(AOwner), FFolder(std::move(Folder)) {
        SetCaption("Тестовые настройки");

        // The panel holds rows 30 pixels apart. Each row has a label at left 10 and its edit or
        // memo at left 200, with the same top.
        PanelMain = Make<TPanel>("PanelMain", this, 0, 0, 639, 400);
        LabelAddress = MakeLabel("LabelAddress", "Адрес сервера", 10);
        LabelCode = MakeLabel("LabelCode", "Код скидки", 40);
        EditAddress = MakeEdit("EditAddress", "APIURL", 0, 10);
        EditCode = MakeEdit("EditCode", "BonusDiscountCode", 1, 40);
        // Keys typed into EditCode go through the base's DigitsOnlyKeyPress before they reach the
        // edit.
        EditCode->OnKeyPress = [this](TObject* Sender, char& Key) { DigitsOnlyKeyPress(Sender, Key); };
        LabelOptional = MakeLabel("LabelOptional", "Необязательный код", 70);
        EditOptional = MakeEdit("EditOptional", "OptionalCode", 2, 70);
        LabelCard = MakeLabel("LabelCard", "Номер карты", 100);
        EditCard = MakeEdit("EditCard", "ClearingCardCode", 3, 100);
        LabelNotes = MakeLabel("LabelNotes", "Заметки", 130);
        // Of the two memos only MemoNotes has Tag 1. MemoComment keeps the default Tag.
        MemoNotes = Make<TMemo>("MemoNotes", PanelMain, 200, 130, 300, 60);
        MemoNotes->SetHint("Notes");
        MemoNotes->SetTag(1);
        MemoNotes->OnChange = [this](TObject* Sender) { CommonControlChange(Sender); };
        LabelComment = MakeLabel("LabelComment", "Комментарий", 200);
        MemoComment = Make<TMemo>("MemoComment", PanelMain, 200, 200, 300, 60);
        MemoComment->SetHint("Comment");
        MemoComment->OnChange = [this](TObject* Sender) { CommonControlChange(Sender); };
        LabelReadOnly = MakeLabel("LabelReadOnly", "Только чтение", 270);
        EditReadOnly = MakeEdit("EditReadOnly", "ReadOnlyText", 0, 270);
        EditReadOnly->SetReadOnly(true);
        EditNoLabel = MakeEdit("EditNoLabel", "NoLabelText", 0, 300);

        // The log group sits below PanelMain, which ends at 400.
        GroupBoxLog = Make<TGroupBox>("GroupBoxLog", this, 0, 400, 639, 150);
        CheckBoxLog = Make<TCheckBox>("CheckBoxLog", GroupBoxLog, 10, 20, 200, 17);
        CheckBoxLog->SetCaption("Вести лог");
        CheckBoxLog->SetHint("WriteLog");
        // The handler counts each click, enables the level choice only while the box is checked,
        // and only then reports the change.
        CheckBoxLog->OnClick = [this](TObject* Sender) {
            ++LogClicks;
            RadioGroupLevel->SetEnabled(CheckBoxLog->Checked());
            CommonControlChange(Sender);
        };
        RadioGroupLevel = Make<TRadioGroup>("RadioGroupLevel", GroupBoxLog, 10, 45, 400, 90);
        RadioGroupLevel->SetCaption("Подробность");
        RadioGroupLevel->SetItems({"Ошибки", "Запросы", "Всё"});
        RadioGroupLevel->SetHint("LogLevel");
        RadioGroupLevel->OnClick = [this](TObject* Sender) { CommonControlChange(Sender); };

        // This label has a Hint but no bound control.
        LabelInfo = Make<TLabel>("LabelInfo", this, 10, 560, 200, 16);
        LabelInfo->SetCaption("Справка");
        LabelInfo->SetHint("Подсказка для метки");
        LabelHidden = Make<TLabel>("LabelHidden", this, 10, 590, 100, 16);
        LabelHidden->SetCaption("Скрытый код");
        EditHidden = Make<TEdit>("EditHidden", this, 200, 590, 100, 24);
        EditHidden->SetHint("HiddenCode");
        EditHidden->SetTag(1);
        // The hidden edit has Tag 1 and is never shown.
        EditHidden->SetVisible(false);
        LabelDisabled = Make<TLabel>("LabelDisabled", this, 10, 620, 100, 16);
        LabelDisabled->SetCaption("Отключённый адрес");
        EditDisabled = Make<TEdit>("EditDisabled", this, 200, 620, 100, 24);
        EditDisabled->SetHint("DisabledText");
        EditDisabled->SetEnabled(false);

        // The button panel starts at 660, below the last row at 620 + 24.
        PanelButtons = Make<TPanel>("PanelButtons", this, 0, 660, 639, 50);
        ButtonNewValue = Make<TButton>("ButtonNewValue", PanelButtons, 500, 10, 116, 25);
        ButtonNewValue->SetCaption("Сменить пароль");
        ButtonNewValue->OnClick = [this](TObject* Sender) { ButtonNewValueClick(Sender); };
    }

    using TFormSettingsBaseNoService::FLoading;
    using TFormSettingsBaseNoService::FModified;
    using TFormSettingsBaseNoService::GetProgramFolder;
    using TFormSettingsBaseNoService::ValidateControls;

    // Puts a stream between the writer and the file on the next writes (a failing one, say).
    TStreamFilter WriteFilter;
    // Counts every run of CheckBoxLog's OnClick handler.
    int LogClicks = 0;

    TPanel* PanelMain;
    TLabel *LabelAddress, *LabelCode, *LabelOptional, *LabelCard, *LabelNotes, *LabelComment, *LabelReadOnly;
    TEdit *EditAddress, *EditCode, *EditOptional, *EditCard, *EditReadOnly, *EditNoLabel;
    TMemo *MemoNotes, *MemoComment;
    TGroupBox* GroupBoxLog;
    TCheckBox* CheckBoxLog;
    TRadioGroup* RadioGroupLevel;
    TLabel *LabelInfo, *LabelHidden, *LabelDisabled;
    TEdit *EditHidden, *EditDisabled;
    TPanel* PanelButtons;
    TButton* ButtonNewValue;

protected:
    // This is the same helper whose Seed WriteSettings and ReadSettings use, so files from the
    // helpers and from the form have the same format.
    TSettingsHelperClass GetSettingsHelperClass() override { return SettingsHelperClass<TKestrelSettingsHelper>(); }
    std::string GetProgramFolder() override { return FFolder; }
    // Writes with the helper's seed like WriteSettings below, but passes WriteFilter, so a test
    // can make the form's own save fail.
    void WriteSettingsFile(const TParamSection& Tree) override {
        SaveSettingsFile(FSettingsPath, Tree, FSettingsHelper->GetSeed(), WriteFilter);
    }

private:
    // The form owns every control and frees it, whatever parent the control is shown in. The name
    // is set before the parent.
    template <class T> T* Make(const char* name, TWinControl* parent, int left, int top, int width, int height) {
        T* control = new T(this);
        control->SetName(name);
        control->SetParent(parent);
        control->SetBounds(left, top, width, height);
        return control;
    }
    // Labels all have left 10, width 180 and height 16 on PanelMain; only the top differs.
    TLabel* MakeLabel(const char* name, const char* caption, int top) {
        TLabel* label = Make<TLabel>(name, PanelMain, 10, top, 180, 16);
        label->SetCaption(caption);
        return label;
    }
    // Edits are 300 x 24 at left 200 on PanelMain. Hint is the setting key, and Tag is passed
    // through unchanged.
    TEdit* MakeEdit(const char* name, const char* hint, int tag, int top) {
        TEdit* edit = Make<TEdit>(name, PanelMain, 200, top, 300, 24);
        edit->SetHint(hint);
        edit->SetTag(tag);
        edit->OnChange = [this](TObject* Sender) { CommonControlChange(Sender); };
        return edit;
    }

    std::string FFolder;
};

inline std::string FolderOf(const testsupport::TempDir& dir) {
    // Appending an empty part gives the trailing separator the form's constructor needs, for
    // example "/tmp/x" becomes "/tmp/x/".
    return (dir.Path() / "").string();
}

inline std::string SettingsFileIn(const testsupport::TempDir& dir) {
    // This is the same file name in the folder that the form reads, since GetProgramFolder returns
    // that folder.
    return dir.File("krsettings.dat");
}

inline void WriteSettings(const testsupport::TempDir& dir, const TParamSection& tree) {
    // Writes with the helper's seed and no filter, so this write cannot be made to fail.
    SaveSettingsFile(SettingsFileIn(dir), tree, TKestrelSettingsHelper::Seed);
}

inline std::unique_ptr<TParamSection> ReadSettings(const testsupport::TempDir& dir) {
    return LoadSettingsFile(SettingsFileIn(dir), TKestrelSettingsHelper::Seed);
}

// A tree holding only the record of password (UTF-8).
inline std::unique_ptr<TParamSection> TreeWithPassword(const std::string& password = Password) {
    auto tree = std::make_unique<TParamSection>();
    // The UTF-8 password is converted with Utf8ToAnsi before hashing, so DigestOf must convert in
    // the same way for digests to compare equal.
    StorePasswordRecord(*tree, BuildPasswordRecord(Utf8ToAnsi(password)));
    return tree;
}

// The digest block of the record stored in tree.
inline TPasswordDigest StoredDigest(const TParamSection& tree) {
    // The record starts zeroed, so a missing value still gives a digest to compare, after the
    // expectation has already failed.
    TPasswordRecord record{};
    const TParamValue* value = tree.FindValue(PasswordValuePath);
    EXPECT_NE(value, nullptr) << "no password record";
    if (value) {
        // A short read fails the test. Only the bytes actually read replace the zeros.
        EXPECT_EQ(value->GetBinary(record.data(), static_cast<int32_t>(record.size())),
                  static_cast<int32_t>(record.size()));
    }
    TPasswordDigest digest{};
    // Copies bytes from block * size to (block + 1) * size. For example, block 2 of 16-byte blocks
    // is bytes 32 to 47.
    std::copy_n(record.begin() + PasswordDigestBlock * PasswordBlockSize, PasswordBlockSize, digest.begin());
    return digest;
}

inline TPasswordDigest DigestOf(const std::string& utf8Password) {
    return PasswordDigest(Utf8ToAnsi(utf8Password));
}

// Dialogs are recognised by their form Name, not by their caption.
inline bool IsSetPasswordDialog(TForm* dialog) {
    return dialog->Name() == "DlgSetValue";
}
inline bool IsPasswordPrompt(TForm* dialog) {
    return dialog->Name() == "DlgGetValue";
}

// The next password prompt is answered with password and OK.
inline void ExpectPrompt(const std::string& password = Password) {
    // The prompt's password goes into its edit named Edit1.
    guitest::ExpectDialog(IsPasswordPrompt, "password prompt", guitest::Press("OK").Type("Edit1", password));
}
// The next set-password dialog is answered with password twice and OK.
inline void ExpectSetPassword(const std::string& password) {
    // Both edits get the same text, so the two entries always match.
    guitest::ExpectDialog(IsSetPasswordDialog, "set-password dialog",
                          guitest::Press("OK").Type("Edit0", password).Type("Edit1", password));
}

// No dialog is expected here, so the caller must queue the prompt before creating the form.
inline TTestSettingsForm* CreateTestForm(const testsupport::TempDir& dir) {
    return CreateForm<TTestSettingsForm>(nullptr, FolderOf(dir));
}

// Writes tree to the folder's settings file and opens the form on it with the right password.
inline TComponentPtr<TTestSettingsForm> StartForm(const testsupport::TempDir& dir, const TParamSection& tree) {
    // The file must exist and the prompt must be queued before the constructor runs, because the
    // password is asked during creation. VerifyDialogs right after checks that it was.
    WriteSettings(dir, tree);
    ExpectPrompt();
    TComponentPtr<TTestSettingsForm> form(CreateTestForm(dir));
    guitest::VerifyDialogs();
    // ShowMainForm being true marks a start-up that went through. A wrong password or a corrupt
    // file would leave it false.
    EXPECT_TRUE(Application->ShowMainForm()) << "the start-up failed";
    return form;
}

// Any settings window of the program over a scratch folder, with the main window's settings file.
template <class TWindow> class TInFolder : public TWindow {
public:
    // Only the folder and the settings helper are overridden. Everything else comes from the
    // wrapped window class.
    TInFolder(TComponent* AOwner, std::string Folder) : TWindow(AOwner), FFolder(std::move(Folder)) {}

protected:
    std::string GetProgramFolder() override { return FFolder; }
    TSettingsHelperClass GetSettingsHelperClass() override { return SettingsHelperClass<TKestrelSettingsHelper>(); }

private:
    std::string FFolder;
};

// Writes tree to the folder's settings file and opens the window on it with the right password.
template <class TWindow>
TComponentPtr<TInFolder<TWindow>> StartWindow(const testsupport::TempDir& dir, const TParamSection& tree) {
    WriteSettings(dir, tree);
    ExpectPrompt();
    // The same order as StartForm: the file is written and the prompt queued before the window is
    // created.
    TComponentPtr<TInFolder<TWindow>> form(CreateForm<TInFolder<TWindow>>(nullptr, FolderOf(dir)));
    guitest::VerifyDialogs();
    EXPECT_TRUE(Application->ShowMainForm()) << "the start-up failed";
    return form;
}

// The base fixture: every test ends with its dialogs answered and the application reset.
class FormTest : public guitest::GuiTest {
protected:
    void TearDown() override {
        // The base teardown runs first, then the application's components are freed and its state
        // reset, so no form outlives the test.
        guitest::GuiTest::TearDown();
        Application->DestroyComponents();
        Application->ResetState();
    }
};

} // namespace formtest
