// The card-interface settings form on its own: its components and layout, the design values that
// loading replaces, the log options, the default helpers, validation order and the key filter.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "forms/FarCardsSettings.h"
#include "platform/base/Cp1251.h"
#include "share/units32/ParamStore.h"
#include "share/units32/PasswordRecord.h"
#include "store/SettingsFile.h"
#include "tests/support/TestData.h"

using guitest::ExpectDialog;
using guitest::Press;
using guitest::SeenDialogs;

namespace {

// This password is written into every settings file and typed at the prompt that Start expects.
const std::string Password = "1234";

// DecodeUtf8 returns the number of bytes it consumed, or 0 on an invalid sequence. Stepping one
// byte on failure keeps the loop moving. Example: "Cм" gives 'C' from one byte and U+043C from
// two.
std::vector<char32_t> CodePoints(const std::string& utf8) {
    std::vector<char32_t> result;
    for (size_t pos = 0; pos < utf8.size();) {
        char32_t codePoint = 0;
        const size_t length = DecodeUtf8(utf8, pos, codePoint);
        // An invalid byte stands for itself, so it cannot pass for an expected character.
        result.push_back(length ? codePoint : 0xFFFD);
        pos += length ? length : 1;
    }
    return result;
}

// The card-interface form over a scratch folder. It names no settings file of its own in this
// program; the Kestrel helper serves.
class TTestFarCardsForm : public TFormFarCardsSettings {
public:
    // folder is returned as the program folder; Start passes it with a trailing separator.
    TTestFarCardsForm(TComponent* AOwner, std::string folder)
        : TFormFarCardsSettings(AOwner), FFolder(std::move(folder)) {}

    using TFormFarCardsSettings::SetDefaultChecked;
    using TFormFarCardsSettings::SetDefaultItemIndex;
    using TFormFarCardsSettings::SetDefaultText;

protected:
    std::string GetProgramFolder() override { return FFolder; }
    TSettingsHelperClass GetSettingsHelperClass() override { return SettingsHelperClass<TKestrelSettingsHelper>(); }

private:
    std::string FFolder;
};

using TFormPtr = TComponentPtr<TTestFarCardsForm>;

void ExpectPasswordPrompt(guitest::DialogAnswer answer) {
    ExpectDialog(
        [](TForm* dialog) {
            // The caption is matched only by its prefix because the version follows it; an Edit1
            // edit tells the prompt apart from other dialogs with a similar caption.
            return dialog->Caption().starts_with("Интеграция с FarCards. Версия ") &&
                   dynamic_cast<TEdit*>(dialog->FindComponent("Edit1"));
        },
        "the password prompt", std::move(answer));
}

void WriteTree(const std::string& path, const std::function<void(TParamSection&)>& fill) {
    TParamSection root;
    // Every file starts with the password record, so the start-up prompt can accept Password;
    // fill, which may be null, adds the rest. The file is saved with the same seed the tests later
    // load with.
    const TPasswordRecord record = BuildPasswordRecord(Password);
    root.GetValue(PasswordValuePath, true, TParamValueKind::Binary)
        .SetBinary(record.data(), static_cast<int32_t>(record.size()));
    if (fill)
        fill(root);
    SaveSettingsFile(path, root, TKestrelSettingsHelper::Seed);
}

class FarCardsFormTest : public guitest::GuiTest {
protected:
    void TearDown() override {
        // Resetting the application state also clears a Terminated flag left by a start that
        // failed.
        GuiTest::TearDown();
        Application->ResetState();
    }

    std::string SettingsFile() const { return Dir.File("krsettings.dat"); }

    // Starts over a settings file holding the password and what fill adds.
    TFormPtr Start(const std::function<void(TParamSection&)>& fill = nullptr) {
        WriteTree(SettingsFile(), fill);
        // The prompt answer is queued before the form is created, since its construction asks for
        // the password; the file must already exist by then.
        ExpectPasswordPrompt(Press("OK").Type("Edit1", Password));
        TFormPtr form(CreateForm<TTestFarCardsForm>(nullptr, (Dir.Path() / "").string()));
        // A refused start terminates the application, which is what this checks.
        EXPECT_FALSE(Application->Terminated()) << "the start failed";
        guitest::VerifyDialogs();
        return form;
    }
    static void Show(TForm* form) {
        form->Show();
        // Keyboard and focus tests need the form to be active; the result of WaitFor is not
        // checked here.
        guitest::WaitFor([form] { return form->Active(); });
    }

    testsupport::TempDir Dir;
};

std::string ComponentNames(const TComponent* owner) {
    std::string names;
    for (int i = 0; i < owner->ComponentCount(); ++i)
        names += (i ? " " : "") + owner->Components(i)->Name();
    return names;
}

// ---------------------------------------------------------------------------------------------
// Structure

TEST(FarCardsFormStructure, ComponentsInCreationOrder) {
    // Component order is creation order, so this fixes the order in which validation later visits
    // the edits.
    TComponentPtr<TFormFarCardsSettings> form(new TFormFarCardsSettings(nullptr));
    EXPECT_EQ(ComponentNames(form.get()),
              "GroupBoxRKeeper LabelGuestChargeCode LabelGuestBonusTypeCode EditGuestChargeCode "
              "EditGuestBonusTypeCode PanelExtraButtons ButtonNewValue GroupBoxAPI LabelAPIURL LabelSecretKey "
              "EditAPIURL EditSecretKey GroupBoxLog CheckBoxLogFile RadioGroupLogVerbosity CheckBoxHttpLogFile");
}

TEST(FarCardsFormStructure, FormPropertiesAndDesignValues) {
    TComponentPtr<TFormFarCardsSettings> form(new TFormFarCardsSettings(nullptr));
    EXPECT_EQ(form->Caption(), "Интеграция с FarCards");
    EXPECT_EQ(form->ActiveControl(), form->EditAPIURL);
    EXPECT_TRUE(form->AutoScroll());
    EXPECT_EQ(form->ClientWidth(), 639);
    const std::vector<std::pair<int, int>> iconSizes = TestDriver::WindowIconSizes(form.get());
    ASSERT_FALSE(iconSizes.empty());
    // The window must offer a 32 x 32 icon among its sizes.
    EXPECT_NE(std::find(iconSizes.begin(), iconSizes.end(), std::pair(32, 32)), iconSizes.end());

    // What the form resource holds until loading replaces it.
    const std::string url = form->EditAPIURL->Text();
    // rfind with position 0 equals 0 only for a prefix match, so this checks that the URL starts
    // with the scheme.
    EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
    EXPECT_TRUE(url.ends_with("/v3/operations/sync")) << url;
    EXPECT_EQ(form->EditSecretKey->Text(), "Hq9StSgP7xGm7SwJ5iXk");
    EXPECT_EQ(form->RadioGroupLogVerbosity->ItemIndex(), 0);
    EXPECT_FALSE(form->CheckBoxLogFile->Checked());
    EXPECT_FALSE(form->CheckBoxHttpLogFile->Checked());
    EXPECT_EQ(form->EditGuestChargeCode->Text(), "");
    EXPECT_EQ(form->EditGuestBonusTypeCode->Text(), "");
    EXPECT_EQ(form->RadioGroupLogVerbosity->Items(),
              (std::vector<std::string>{"Записывать в лог только ошибки",
                                        "Записывать в лог все запросы и ответы, включая XML и JSON"}));
}

// "Cмeнить пapoль": the capital C and the e, a, p, o are Latin, the other letters Cyrillic.
TEST(FarCardsFormStructure, ChangePasswordCaptionMixesScripts) {
    TComponentPtr<TFormFarCardsSettings> form(new TFormFarCardsSettings(nullptr));
    const std::vector<char32_t> expected = {U'C', U'\u043C', U'e', U'\u043D', U'\u0438', U'\u0442', U'\u044C',
                                            U' ', U'\u043F', U'a', U'p',      U'o',      U'\u043B', U'\u044C'};
    // Comparing code point by code point makes any Latin and Cyrillic swap show up as a mismatch,
    // even though the two look alike.
    EXPECT_EQ(CodePoints(form->ButtonNewValue->Text()), expected);
    EXPECT_EQ(TestDriver::ShownText(form->ButtonNewValue), form->ButtonNewValue->Text());
    EXPECT_EQ(form->ButtonNewValue->Caption(), ChangePasswordCaption);
    // In bytes, as the program holds it.
    EXPECT_EQ(std::string(ChangePasswordCaption), "C\xD0\xBC"
                                                  "e\xD0\xBD\xD0\xB8\xD1\x82\xD1\x8C \xD0\xBF"
                                                  "apo\xD0\xBB\xD1\x8C");
}

// Each Hint names the tree value its control binds to; the Tag 1 edits are the ones later saved as
// integers and the Tag 0 ones as strings. Only the code edits have a key filter, and the labels
// carry no hint and so bind to nothing.
TEST(FarCardsFormStructure, BindingsAndHandlers) {
    TComponentPtr<TFormFarCardsSettings> form(new TFormFarCardsSettings(nullptr));
    struct TRow {
        TEdit* Edit;
        const char* Hint;
        int Tag;
        bool DigitsOnly;
    };
    const TRow edits[] = {
        {form->EditAPIURL, "APIURL", 0, false},
        {form->EditSecretKey, "APIKey", 0, false},
        {form->EditGuestChargeCode, "BonusDiscountCode", 1, true},
        {form->EditGuestBonusTypeCode, "BonusTypeCode", 1, true},
    };
    for (const TRow& row : edits) {
        SCOPED_TRACE(row.Edit->Name());
        EXPECT_EQ(row.Edit->Hint(), row.Hint);
        EXPECT_EQ(row.Edit->Tag(), row.Tag);
        EXPECT_TRUE(static_cast<bool>(row.Edit->OnChange));
        EXPECT_EQ(static_cast<bool>(row.Edit->OnKeyPress), row.DigitsOnly);
    }
    EXPECT_EQ(form->CheckBoxLogFile->Hint(), "WriteLog");
    EXPECT_EQ(form->RadioGroupLogVerbosity->Hint(), "LogVerbosity");
    EXPECT_EQ(form->CheckBoxHttpLogFile->Hint(), "WriteHTTPLog");
    for (TControl* control : std::initializer_list<TControl*>{form->CheckBoxLogFile, form->RadioGroupLogVerbosity,
                                                              form->CheckBoxHttpLogFile, form->ButtonNewValue})
        EXPECT_TRUE(static_cast<bool>(control->OnClick)) << control->Name();
    for (TControl* label : std::initializer_list<TControl*>{form->LabelAPIURL, form->LabelSecretKey,
                                                            form->LabelGuestChargeCode, form->LabelGuestBonusTypeCode})
        EXPECT_EQ(label->Hint(), "") << label->Name();
}

// The stacked containers and the anchored controls as the loaded window places them; every other
// control's design place is its layout table's, checked for every form at once.
TEST_F(FarCardsFormTest, Layout) {
    TFormPtr form = Start();
    ASSERT_TRUE(form);
    struct TRow {
        TControl* Control;
        TControl* Parent;
        int Left, Top, Width, Height;
        int TabOrder;
        const char* Caption;
        TAnchors Anchors;
    };
    const TAnchors lt = akLeft | akTop;
    const TRow rows[] = {
        {form->GroupBoxAPI, form.get(), 3, 3, 633, 94, 0, "Подключение к API и его настройки", lt},
        {form->GroupBoxRKeeper, form.get(), 3, 103, 633, 94, 1, "Настройки RKeeper", lt},
        {form->GroupBoxLog, form.get(), 0, 200, 639, 180, 2, "Ведение лога", lt},
        {form->PanelExtraButtons, form.get(), 0, 380, 639, 52, 3, "", lt},
        {form->EditAPIURL, form->GroupBoxAPI, 101, 21, 510, 24, 0, "", lt | akRight},
        {form->RadioGroupLogVerbosity, form->GroupBoxLog, 16, 55, 596, 70, 1, "Насколько подробным должен быть лог",
         lt | akRight},
        {form->ButtonNewValue, form->PanelExtraButtons, 506, 6, 116, 25, 0, ChangePasswordCaption, akTop | akRight},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Control->Name());
        EXPECT_EQ(row.Control->Parent(), row.Parent);
        EXPECT_EQ(row.Control->Left(), row.Left);
        EXPECT_EQ(row.Control->Top(), row.Top);
        EXPECT_EQ(row.Control->Width(), row.Width);
        EXPECT_EQ(row.Control->Height(), row.Height);
        // Every row is a windowed control, so the cast does not yield null.
        EXPECT_EQ(dynamic_cast<TWinControl*>(row.Control)->TabOrder(), row.TabOrder);
        EXPECT_EQ(row.Control->Caption(), row.Caption);
        EXPECT_EQ(row.Control->Anchors(), row.Anchors);
    }
    for (TControl* box : std::initializer_list<TControl*>{form->GroupBoxAPI, form->GroupBoxRKeeper, form->GroupBoxLog,
                                                          form->PanelExtraButtons})
        EXPECT_EQ(box->Align(), alTop) << box->Name();
    EXPECT_TRUE(form->GroupBoxAPI->AlignWithMargins());
    EXPECT_TRUE(form->GroupBoxRKeeper->AlignWithMargins());
    EXPECT_FALSE(form->GroupBoxLog->AlignWithMargins());
    EXPECT_FALSE(form->PanelExtraButtons->AlignWithMargins());
    EXPECT_EQ(form->PanelExtraButtons->BevelOuter(), bvNone);
    // No vertical scroll bar means the loaded content fits the client height.
    EXPECT_FALSE(form->VertScrollBarVisible());

    // Narrower window: the anchored controls keep their distance to the right edge.
    form->SetClientWidth(600);
    EXPECT_EQ(form->EditAPIURL->Width(), 510 - 39);
    EXPECT_EQ(form->RadioGroupLogVerbosity->Width(), 596 - 39);
    EXPECT_EQ(form->ButtonNewValue->Left(), 506 - 39);
    EXPECT_EQ(form->EditSecretKey->Width(), 308);
}

// ---------------------------------------------------------------------------------------------
// Loading, log options, defaults

// An empty tree: the design values are gone, the log options off; validation then stops at each
// empty field in component order.
TEST_F(FarCardsFormTest, EmptyTreeAndValidationOrder) {
    TFormPtr form = Start();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->EditAPIURL->Text(), "");
    EXPECT_EQ(form->EditSecretKey->Text(), "");
    EXPECT_EQ(form->RadioGroupLogVerbosity->ItemIndex(), 0);
    EXPECT_FALSE(form->CheckBoxLogFile->Checked());
    EXPECT_FALSE(form->RadioGroupLogVerbosity->Enabled());
    EXPECT_FALSE(form->CheckBoxHttpLogFile->Enabled());
    Show(form.get());
    // Loading and showing do not count as edits.
    EXPECT_FALSE(form->Modified());

    struct TRow {
        TEdit* Edit;
        const char* Caption;
        const char* Value;
    };
    // Rows follow validation order, which is component order: the RKeeper group's edits come
    // before the API ones.
    const TRow rows[] = {
        {form->EditGuestChargeCode, "Код скидки", "21"},
        {form->EditGuestBonusTypeCode, "Код типа бонуса по умолчанию", "22"},
        {form->EditAPIURL, "URL API", "https://api.example.test/v3/operations/sync"},
        {form->EditSecretKey, "Ключ API", "secret"},
    };
    // The bytes are captured once, because every refused save must leave the file untouched.
    const auto before = testsupport::ReadBytes(SettingsFile());
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Caption);
        ExpectDialog("Внимание", Press("OK"));
        // Each save stops at the first empty field, warns "Укажите " plus its caption, and focuses
        // that edit.
        EXPECT_FALSE(form->SaveSettings());
        ASSERT_EQ(SeenDialogs().size(), 1u);
        EXPECT_EQ(SeenDialogs()[0].Text, std::string("Укажите ") + row.Caption);
        guitest::VerifyDialogs();
        EXPECT_EQ(form->ActiveControl(), row.Edit);
        EXPECT_TRUE(guitest::WaitFor([&] { return row.Edit->Focused(); }));
        EXPECT_EQ(testsupport::ReadBytes(SettingsFile()), before);
        // Filling the field lets the next iteration's save reach the next empty one.
        row.Edit->SetText(row.Value);
    }
    EXPECT_TRUE(form->SaveSettings());
    const auto tree = LoadSettingsFile(SettingsFile(), TKestrelSettingsHelper::Seed);
    EXPECT_EQ(tree->GetValue("BonusDiscountCode").Kind(), TParamValueKind::Integer);
    EXPECT_EQ(tree->GetValue("BonusDiscountCode").GetAsInteger(), 21);
    EXPECT_EQ(tree->GetValue("BonusTypeCode").GetAsInteger(), 22);
    EXPECT_EQ(tree->GetValue("APIKey").Kind(), TParamValueKind::String);
    EXPECT_EQ(tree->GetValue("APIKey").GetAsString(), "secret");
    EXPECT_EQ(tree->GetValue("WriteLog").Kind(), TParamValueKind::Boolean);
    EXPECT_FALSE(tree->GetValue("WriteLog").GetAsBoolean());
    // Disabled with logging off: not written.
    EXPECT_FALSE(tree->ValueExists("LogVerbosity"));
    EXPECT_FALSE(tree->ValueExists("WriteHTTPLog"));
}

TEST_F(FarCardsFormTest, LogFileBoxSwitchesTheLogOptions) {
    TFormPtr form = Start();
    ASSERT_TRUE(form);
    Show(form.get());
    TestDriver::Click(form->CheckBoxLogFile);
    EXPECT_TRUE(form->CheckBoxLogFile->Checked());
    EXPECT_TRUE(form->RadioGroupLogVerbosity->Enabled());
    EXPECT_TRUE(form->CheckBoxHttpLogFile->Enabled());
    EXPECT_TRUE(form->Modified());
    TestDriver::Click(form->CheckBoxLogFile);
    EXPECT_FALSE(form->RadioGroupLogVerbosity->Enabled());
    EXPECT_FALSE(form->CheckBoxHttpLogFile->Enabled());
}

// With logging off, the options are neither checked nor written: the file keeps what it held.
TEST_F(FarCardsFormTest, DisabledLogOptionsKeepTheirStoredValues) {
    TFormPtr form = Start([](TParamSection& root) {
        root.GetValue("WriteLog", true, TParamValueKind::Boolean).SetAsBoolean(false);
        root.GetValue("LogVerbosity", true, TParamValueKind::Integer).SetAsInteger(1);
        root.GetValue("WriteHTTPLog", true, TParamValueKind::Boolean).SetAsBoolean(true);
        root.GetValue("BonusDiscountCode", true, TParamValueKind::Integer).SetAsInteger(1);
        root.GetValue("BonusTypeCode", true, TParamValueKind::Integer).SetAsInteger(2);
        root.GetValue("APIURL", true, TParamValueKind::String).SetAsString("https://a.test");
        root.GetValue("APIKey", true, TParamValueKind::String).SetAsString("k");
    });
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->CheckBoxLogFile->Checked());
    EXPECT_FALSE(form->RadioGroupLogVerbosity->Enabled());
    EXPECT_FALSE(form->CheckBoxHttpLogFile->Enabled());
    EXPECT_EQ(form->RadioGroupLogVerbosity->ItemIndex(), 1);
    EXPECT_TRUE(form->CheckBoxHttpLogFile->Checked());
    // These changes are made while the options are disabled; the save skips them, so the file
    // keeps 1 and true.
    form->RadioGroupLogVerbosity->SetItemIndex(0);
    form->CheckBoxHttpLogFile->SetChecked(false);
    EXPECT_TRUE(form->SaveSettings());
    const auto tree = LoadSettingsFile(SettingsFile(), TKestrelSettingsHelper::Seed);
    EXPECT_EQ(tree->GetValue("LogVerbosity").GetAsInteger(), 1);
    EXPECT_TRUE(tree->GetValue("WriteHTTPLog").GetAsBoolean());
    EXPECT_FALSE(tree->GetValue("WriteLog").GetAsBoolean());
}

// A default reaches a control only when the tree has no value at its Hint; the click handler runs
// afterwards in any case of an absent value, so dependent controls follow.
TEST_F(FarCardsFormTest, DefaultHelpers) {
    TFormPtr form = Start([](TParamSection& root) {
        root.GetValue("WriteLog", true, TParamValueKind::Boolean).SetAsBoolean(false);
        root.GetValue("LogVerbosity", true, TParamValueKind::Integer).SetAsInteger(0);
        root.GetValue("APIKey", true, TParamValueKind::String).SetAsString("");
    });
    ASSERT_TRUE(form);

    // Stored values stay, whatever they are.
    form->SetDefaultChecked(form->CheckBoxLogFile, true);
    EXPECT_FALSE(form->CheckBoxLogFile->Checked());
    EXPECT_FALSE(form->RadioGroupLogVerbosity->Enabled());
    form->SetDefaultItemIndex(form->RadioGroupLogVerbosity, 1);
    EXPECT_EQ(form->RadioGroupLogVerbosity->ItemIndex(), 0);
    form->SetDefaultText(form->EditSecretKey, "default key");
    EXPECT_EQ(form->EditSecretKey->Text(), "");

    // Absent values take the default.
    form->SetDefaultText(form->EditAPIURL, "https://default.test");
    EXPECT_EQ(form->EditAPIURL->Text(), "https://default.test");
    form->SetDefaultChecked(form->CheckBoxHttpLogFile, true);
    EXPECT_TRUE(form->CheckBoxHttpLogFile->Checked());

    // The click handler runs even when the state is already the default.
    form->CheckBoxHttpLogFile->SetChecked(false);
    int clicks = 0;
    form->CheckBoxHttpLogFile->OnClick = [&](TObject* Sender) {
        EXPECT_EQ(Sender, form->CheckBoxHttpLogFile);
        ++clicks;
    };
    form->SetDefaultChecked(form->CheckBoxHttpLogFile, false);
    EXPECT_EQ(clicks, 1);
    // The charge code is absent here, so its default text is applied.
    form->SetDefaultText(form->EditGuestChargeCode, "5");
    EXPECT_EQ(form->EditGuestChargeCode->Text(), "5");
}

TEST_F(FarCardsFormTest, DefaultOfAnAbsentLogSwitchEnablesTheOptions) {
    TFormPtr form = Start();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->RadioGroupLogVerbosity->Enabled());
    form->SetDefaultChecked(form->CheckBoxLogFile, true);
    EXPECT_TRUE(form->CheckBoxLogFile->Checked());
    EXPECT_TRUE(form->RadioGroupLogVerbosity->Enabled());
    EXPECT_TRUE(form->CheckBoxHttpLogFile->Enabled());

    // Even when the box is checked already, the handler makes the options follow.
    form->RadioGroupLogVerbosity->SetEnabled(false);
    int clicks = 0;
    form->RadioGroupLogVerbosity->OnClick = [&](TObject*) { ++clicks; };
    form->SetDefaultChecked(form->CheckBoxLogFile, true);
    EXPECT_TRUE(form->RadioGroupLogVerbosity->Enabled());
    // This SetItemIndex may itself fire the handler, so clicks is reset afterwards. LogVerbosity
    // is absent in the empty tree, so the helper fires the handler once more even with the index
    // already 1.
    form->RadioGroupLogVerbosity->SetItemIndex(1);
    clicks = 0;
    form->SetDefaultItemIndex(form->RadioGroupLogVerbosity, 1);
    EXPECT_EQ(clicks, 1);
}

// ---------------------------------------------------------------------------------------------
// Keys and the password button

TEST_F(FarCardsFormTest, CodeEditsTakeDigitsOnly) {
    TFormPtr form = Start();
    ASSERT_TRUE(form);
    Show(form.get());
    for (TEdit* edit : {form->EditGuestChargeCode, form->EditGuestBonusTypeCode}) {
        SCOPED_TRACE(edit->Name());
        edit->SetFocus();
        // The filter keeps only the digits of "4a-Ж 2", giving "42"; Backspace still passes it and
        // removes the 2.
        TestDriver::TypeText(edit, "4a-Ж 2");
        EXPECT_EQ(edit->Text(), "42");
        TestDriver::PressKey(edit, TestDriver::TKey::Backspace);
        EXPECT_EQ(edit->Text(), "4");
    }
    // The secret-key edit has no key filter, so it takes the same input whole.
    form->EditSecretKey->SetFocus();
    TestDriver::TypeText(form->EditSecretKey, "4a-Ж 2");
    EXPECT_EQ(form->EditSecretKey->Text(), "4a-Ж 2");
}

// The button asks for the current password first; a cancel there changes nothing.
TEST_F(FarCardsFormTest, ChangePasswordButtonAsksForThePassword) {
    TFormPtr form = Start();
    ASSERT_TRUE(form);
    Show(form.get());
    const auto before = testsupport::ReadBytes(SettingsFile());
    // A cancel at the prompt leaves the form unmodified and the file's bytes unchanged.
    ExpectPasswordPrompt(Press("Отмена"));
    TestDriver::Click(form->ButtonNewValue);
    guitest::VerifyDialogs();
    EXPECT_FALSE(form->Modified());
    EXPECT_EQ(testsupport::ReadBytes(SettingsFile()), before);
}

} // namespace
