// The loyalty-service settings window, driven through its real dialogs: first start, defaults of
// absent parameters, the order and texts of validation faults, the card range, the proxy row, the
// key filters, and a round trip of the reference settings file through the window.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GuiTestSupport.h"
#include "forms/KRSettings.h"
#include "share/units32/AnsiStrings.h"
#include "share/units32/NumberText.h"
#include "share/units32/ParamStore.h"
#include "share/units32/PasswordRecord.h"
#include "store/SettingsFile.h"
#include "tests/support/TestData.h"

using guitest::ExpectDialog;
using guitest::Press;
using guitest::SeenDialogs;

namespace {

// text without its last UTF-8 character.
std::string WithoutLastCharacter(std::string text) {
    // Drops UTF-8 continuation bytes (those of the form 10xxxxxx, so byte & 0xC0 equals 0x80)
    // before the lead byte, so a two-byte character such as "Ё" loses both of its bytes. For
    // example, "Ab1$ яЁ" becomes "Ab1$ я" and "$5FB0" becomes "$5FB".
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
        text.pop_back();
    // This removes the lead byte, or a plain ASCII byte. An empty string, or one made only of
    // continuation bytes, comes back empty instead of reaching pop_back on an empty string.
    if (!text.empty())
        text.pop_back();
    // The KeyFilters test compares this with the edit's text after one Backspace, so it must
    // remove exactly one whole character.
    return text;
}

// WriteTree builds the stored record from this value, and the prompts are answered with it, so a
// start over a file written by WriteTree gets past the prompt.
const std::string Password = "1234";
// This is the title of the box that reports an empty or non-numeric field; a bad card range uses
// the title "Ошибка" instead.
const std::string WarningTitle = "Внимание";

// The main window over a scratch folder instead of the program's own.
class TTestKestrelForm : public TFormKestrelSettings {
public:
    // The folder is taken by value and moved into FFolder. The first-start test checks that the
    // form's SettingsPath then equals krsettings.dat inside this scratch folder.
    TTestKestrelForm(TComponent* AOwner, std::string folder)
        : TFormKestrelSettings(AOwner), FFolder(std::move(folder)) {}

    using TFormKestrelSettings::ValidateControls;

protected:
    // Returning the scratch folder keeps every test off the program's own folder; the value has a
    // trailing separator, as Folder() builds it.
    std::string GetProgramFolder() override { return FFolder; }

private:
    std::string FFolder;
};

using TFormPtr = TComponentPtr<TTestKestrelForm>;

// The full caption carries a version number, so the prompt is matched by its caption prefix plus
// the presence of an edit named Edit1. The answer types the password into Edit1, then presses OK.
void ExpectPasswordPrompt(const std::string& password) {
    ExpectDialog(
        [](TForm* dialog) {
            // dynamic_cast yields nullptr unless Edit1 exists and is a TEdit; the pointer converts
            // to false, so a dialog with this caption but no such edit does not match.
            return dialog->Caption().starts_with("Интеграция с Kestrel. Версия ") &&
                   dynamic_cast<TEdit*>(dialog->FindComponent("Edit1"));
        },
        "the password prompt", Press("OK").Type("Edit1", password));
}

// The first-start dialog takes the password twice, so Edit0 and Edit1 get the same text and the
// two entries agree.
void ExpectFirstPassword(const std::string& password) {
    ExpectDialog("Задайте пароль", Press("OK").Type("Edit0", password).Type("Edit1", password));
}

// This uses the same Seed the form's helper uses, so the test reads back exactly the values the
// window wrote.
std::unique_ptr<TParamSection> ReadTree(const std::string& path) {
    return LoadSettingsFile(path, TKestrelSettingsHelper::Seed);
}

// A settings file holding a password record for Password and whatever fill adds.
void WriteTree(const std::string& path, const std::function<void(TParamSection&)>& fill) {
    // The root starts empty, so every parameter except the password record and what fill adds is
    // absent, and the form must fall back to its defaults for them.
    TParamSection root;
    const TPasswordRecord record = BuildPasswordRecord(Password);
    // GetValue with true creates the value with the given kind; the record's bytes are copied in
    // with an explicit 32-bit size.
    root.GetValue(PasswordValuePath, true, TParamValueKind::Binary)
        .SetBinary(record.data(), static_cast<int32_t>(record.size()));
    // fill may be an empty std::function; then only the password record is written.
    if (fill)
        fill(root);
    SaveSettingsFile(path, root, TKestrelSettingsHelper::Seed);
}

// Joins the names from index from to the end with one space between them and none in front. For
// components A, B and C with from = 1, the result is "B C"; when from is at or past the end, it is
// "".
std::string ComponentNames(const TComponent* owner, int from = 0) {
    std::string names;
    for (int i = from; i < owner->ComponentCount(); ++i)
        names += (i > from ? " " : "") + owner->Components(i)->Name();
    return names;
}

class KestrelFormTest : public guitest::GuiTest {
protected:
    // Verifying the dialogs before the application state is reset makes unanswered or unexpected
    // dialogs fail this test.
    void TearDown() override {
        GuiTest::TearDown();
        Application->ResetState();
    }

    // Appending an empty path adds a trailing separator, so the folder string ends in one.
    std::string Folder() const { return (Dir.Path() / "").string(); }
    // This is the file the form is expected to use; the first-start test checks it against
    // SettingsPath.
    std::string SettingsFile() const { return Dir.File("krsettings.dat"); }

    // Starts the window over the scratch folder; the dialogs of the start must be expected first.
    TFormPtr Start() {
        // The start dialogs open while CreateForm runs, so their expectations must already be
        // queued. A terminated application is treated as a failed start.
        TFormPtr form(CreateForm<TTestKestrelForm>(nullptr, Folder()));
        EXPECT_FALSE(Application->Terminated()) << "the start failed";
        // Verifying here consumes the start dialogs, so each test body begins with an empty
        // SeenDialogs list.
        guitest::VerifyDialogs();
        return form;
    }
    TFormPtr StartWithPassword() {
        // With a stored password, only the prompt appears.
        ExpectPasswordPrompt(Password);
        return Start();
    }
    TFormPtr StartFirstTime() {
        // The driver matches expectations in order: the dialog that sets the password comes before
        // the prompt that asks for it.
        ExpectFirstPassword(Password);
        ExpectPasswordPrompt(Password);
        return Start();
    }
    static void Show(TForm* form) {
        // Activation arrives through the event loop, hence the wait. WaitFor gives up after its
        // default 5000 ms, and the result is ignored here.
        form->Show();
        guitest::WaitFor([form] { return form->Active(); });
    }

    // Saves, expects the save to stop with one message box (title and text) and the focus in edit,
    // and the file to be as it was.
    void ExpectSaveStops(TTestKestrelForm* form, const std::string& title, const std::string& text, TEdit* edit) {
        // A snapshot of the file's bytes, taken to prove that a refused save writes nothing.
        const auto before = testsupport::ReadBytes(SettingsFile());
        ExpectDialog(title, Press("OK"));
        // The message box opens modally inside SaveSettings, and the driver presses OK in it, so
        // the call returns false only after the box is gone.
        EXPECT_FALSE(form->SaveSettings());
        // An ASSERT, so the indexing below is never reached when no box appeared; SeenDialogs is
        // still unverified at this point, so it holds only this box.
        ASSERT_EQ(SeenDialogs().size(), 1u);
        EXPECT_EQ(SeenDialogs()[0].Text, text);
        // The captions are compared as shown, so a box with "&OK" or a second button fails.
        EXPECT_EQ(SeenDialogs()[0].Buttons, std::vector<std::string>{"OK"});
        guitest::VerifyDialogs();
        // ActiveControl is set at once, but keyboard focus may only arrive after events are
        // processed, so the focus is waited for.
        EXPECT_EQ(form->ActiveControl(), edit);
        EXPECT_TRUE(guitest::WaitFor([edit] { return edit->Focused(); })) << edit->Name() << " has no focus";
        // A shown form must still count as modified after the refused save; a hidden form is
        // exempt from this check.
        EXPECT_TRUE(form->Modified() || !form->Visible());
        EXPECT_EQ(testsupport::ReadBytes(SettingsFile()), before);
    }

    // Closes the window answering Yes to the save question; the save must succeed.
    static void SaveByClosing(TTestKestrelForm* form) {
        // The button caption includes its "&"; the driver accepts it either way.
        ExpectDialog("Подтвердите", Press("&Да"));
        // The question appears only because the form is modified; answering Yes saves and then
        // closes.
        form->Close();
        guitest::VerifyDialogs();
        EXPECT_FALSE(form->Visible());
        // A successful save clears Modified; a failed one would leave the form modified.
        EXPECT_FALSE(form->Modified());
    }

    // Each test gets a fresh fixture and therefore its own scratch directory.
    testsupport::TempDir Dir;
};

// ---------------------------------------------------------------------------------------------
// Structure

TEST(KestrelFormStructure, ComponentsInCreationOrder) {
    // The form is built without starting, so no dialogs appear and no settings are read.
    TComponentPtr<TFormKestrelSettings> form(new TFormKestrelSettings(nullptr));
    // The card-interface form's components first, then this form's own.
    const std::string inherited =
        "GroupBoxRKeeper LabelGuestChargeCode LabelGuestBonusTypeCode EditGuestChargeCode EditGuestBonusTypeCode "
        "PanelExtraButtons ButtonNewValue GroupBoxAPI LabelAPIURL LabelSecretKey EditAPIURL EditSecretKey "
        "GroupBoxLog CheckBoxLogFile RadioGroupLogVerbosity CheckBoxHttpLogFile";
    const std::string own =
        "LabelActionChargeCode LabelInterfaceCode LabelBonusChargeCode LabelClearingCardCode LabelCleanOldOrders "
        "EditActionChargeCode EditInterfaceCode EditBonusChargeCode CheckBoxSelectBonusAmount CheckBoxDishDiscounts "
        "EditClearingCardCode CheckBoxCleanOldOrders EditCleanOldOrders LabelEndpointId Label2 LabelPointOfContact "
        "Label4 LabelProductId Label1 CheckBoxUseProxy PanelProxy LabelProxyPort LabelProxyAddress EditProxyAddress "
        "EditProxyPort EditEndpointId EditPointOfContact EditProductId GroupBoxPrefixes LabelKRIDPrefix "
        "LabelCardStart LabelFOPrefix LabelCardEnd EditKRIDPrefix EditCardEnd EditFOPrefix EditCardStart";
    // Components(i) follows creation order: the inherited card-interface components come first.
    // Comparing the whole string also catches extra or missing components.
    EXPECT_EQ(ComponentNames(form.get()), inherited + " " + own);
}

TEST(KestrelFormStructure, BindingsOfTheControls) {
    TComponentPtr<TFormKestrelSettings> form(new TFormKestrelSettings(nullptr));
    struct TRow {
        const char* Control;
        const char* Hint;
        int Tag;
    };
    // Each row gives a control's Hint, which names the stored parameter, and its Tag; the Tag
    // values 0, 1 and 3 are compared as they stand.
    const TRow rows[] = {
        {"EditAPIURL", "APIURL", 0},
        {"EditSecretKey", "APIKey", 0},
        {"EditGuestChargeCode", "BonusDiscountCode", 1},
        {"EditGuestBonusTypeCode", "BonusTypeCode", 1},
        {"CheckBoxLogFile", "WriteLog", 0},
        {"RadioGroupLogVerbosity", "LogVerbosity", 0},
        {"CheckBoxHttpLogFile", "WriteHTTPLog", 0},
        {"EditEndpointId", "EndpointId", 0},
        {"EditPointOfContact", "PointOfContact", 0},
        {"EditProductId", "ProductId", 0},
        {"CheckBoxUseProxy", "UseProxy", 0},
        {"EditProxyAddress", "ProxyAddress", 0},
        {"EditProxyPort", "ProxyPort", 1},
        {"EditBonusChargeCode", "BonusSumDiscountCode", 1},
        {"EditActionChargeCode", "ActionDiscountCode", 1},
        {"EditInterfaceCode", "InterfaceCode", 1},
        {"CheckBoxSelectBonusAmount", "EnterBonusSum", 0},
        {"CheckBoxDishDiscounts", "DishDiscounts", 0},
        {"EditClearingCardCode", "ClearingCardCode", 3},
        {"CheckBoxCleanOldOrders", "CleanOldOrders", 0},
        {"EditCleanOldOrders", "CleanOldOrdersDelta", 1},
        {"EditKRIDPrefix", "GuestIdPrefix", 0},
        {"EditCardStart", "FirstCardNumber", 3},
        {"EditCardEnd", "LastCardNumber", 3},
        {"EditFOPrefix", "FOOrderPrefix", 3},
    };
    // Collects every non-label control with a non-empty Hint, the same rule BoundControls uses, so
    // the count below proves that no bound control is missing from the table.
    std::vector<std::string> bound;
    for (int i = 0; i < form->ComponentCount(); ++i) {
        auto* control = dynamic_cast<TControl*>(form->Components(i));
        if (control && !control->Hint().empty() && !dynamic_cast<TLabel*>(control))
            bound.push_back(control->Name());
    }
    // The size is checked apart from the rows, so an extra bound control fails even when every
    // listed row matches.
    EXPECT_EQ(bound.size(), std::size(rows));
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Control);
        auto* control = dynamic_cast<TControl*>(form->FindComponent(row.Control));
        // An ASSERT inside the loop ends the whole test, so rows after a missing control are not
        // checked.
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->Hint(), row.Hint);
        EXPECT_EQ(control->Tag(), row.Tag);
    }
    // A label never binds; this Hint is the caption the row arrangement puts in place.
    EXPECT_EQ(form->LabelGuestChargeCode->Hint(), "Код скидки для авторизации карты");
}

// These are the values before any start. The label caption and the row visibility here are the
// reverse of those after a start, which the first-start test checks.
TEST(KestrelFormStructure, DesignValuesBeforeLoading) {
    TComponentPtr<TFormKestrelSettings> form(new TFormKestrelSettings(nullptr));
    EXPECT_EQ(form->Caption(), "Интеграция с Kestrel");
    EXPECT_EQ(form->EditEndpointId->Text(), "demo-test-1C-shop");
    EXPECT_EQ(form->EditProductId->Text(), "rkeeper");
    EXPECT_TRUE(form->CheckBoxSelectBonusAmount->Checked());
    EXPECT_TRUE(form->CheckBoxDishDiscounts->Checked());
    EXPECT_FALSE(form->EditBonusChargeCode->Visible());
    EXPECT_FALSE(form->LabelBonusChargeCode->Visible());
    EXPECT_TRUE(form->EditGuestBonusTypeCode->Visible());
    EXPECT_EQ(form->LabelGuestChargeCode->Caption(), "Код скидки для бонусов");
}

TEST(KestrelFormStructure, CardRange) {
    struct TCase {
        const char* First;
        const char* Last;
        bool Valid;
    };
    // Worked cases: "$10" is hexadecimal 16, so 16..16 is valid, while "$11" is 17 > 16.
    // 9007199254740993 is 2^53+1, which rounds to 2^53 as a double, so only an integer comparison
    // sees first > last. "0".."" and "0".."1 " compare 0 with -1. "9223372036854775808" overflows
    // int64 and counts as 0 ≤ 1.
    const TCase cases[] = {
        {"100", "99", false},
        {"100", "100", true},
        {"99", "100", true},
        // Differences below the precision of a double: compared as 64-bit integers.
        {"9223372036854775807", "9223372036854775806", false},
        {"9223372036854775806", "9223372036854775807", true},
        {"9007199254740993", "9007199254740992", false},
        {"$10", "16", true},
        {"$11", "16", false},
        // A first number that is no number counts as 0, a last one as -1.
        {"", "0", true},
        {"x", "5", true},
        {"0", "", false},
        {"0", "1 ", false},
        {"9223372036854775808", "1", true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(IsValidCardRange(c.First, c.Last), c.Valid) << c.First << " .. " << c.Last;
}

// ---------------------------------------------------------------------------------------------
// Start and defaults

TEST_F(KestrelFormTest, FirstStartShowsTheDefaultsAndWritesNothingWhenClosedUnchanged) {
    TFormPtr form = StartFirstTime();
    ASSERT_TRUE(form);
    // The test subclass's folder override decides this path.
    EXPECT_EQ(form->SettingsPath(), SettingsFile());
    EXPECT_EQ(dynamic_cast<TKestrelSettingsHelper*>(form->SettingsHelper()) != nullptr, true);
    // rfind with position 0 can only match at the start, so this is a starts-with test.
    EXPECT_EQ(form->Caption().rfind("Интеграция с Kestrel. Версия ", 0), 0u) << form->Caption();

    EXPECT_TRUE(form->CheckBoxLogFile->Checked());
    EXPECT_TRUE(form->RadioGroupLogVerbosity->Enabled());
    EXPECT_TRUE(form->CheckBoxHttpLogFile->Enabled());
    EXPECT_FALSE(form->CheckBoxHttpLogFile->Checked());
    // Absent from the file, the verbosity takes its default index 1.
    EXPECT_EQ(form->RadioGroupLogVerbosity->ItemIndex(), 1);
    EXPECT_TRUE(form->CheckBoxSelectBonusAmount->Checked());
    EXPECT_TRUE(form->CheckBoxDishDiscounts->Checked());
    EXPECT_FALSE(form->CheckBoxCleanOldOrders->Checked());
    EXPECT_FALSE(form->CheckBoxUseProxy->Checked());
    EXPECT_EQ(form->EditKRIDPrefix->Text(), "0000");
    // The order prefix default is a "$" hexadecimal text; the validation test finds it stored as
    // an Int64.
    EXPECT_EQ(form->EditFOPrefix->Text(), "$5000000000000000");
    EXPECT_EQ(form->EditProductId->Text(), "rkeeper");
    // The design values never show; the other fields are empty.
    for (TEdit* edit : {form->EditAPIURL, form->EditSecretKey, form->EditEndpointId, form->EditPointOfContact,
                        form->EditGuestChargeCode, form->EditBonusChargeCode, form->EditActionChargeCode,
                        form->EditInterfaceCode, form->EditClearingCardCode, form->EditCleanOldOrders,
                        form->EditProxyAddress, form->EditProxyPort, form->EditCardStart, form->EditCardEnd})
        EXPECT_EQ(edit->Text(), "") << edit->Name();

    // The discount-code rows: bonus discount code in place of the bonus type code.
    EXPECT_EQ(form->LabelGuestChargeCode->Caption(), "Код скидки для авторизации карты");
    // After loading, the rows swap: the bonus discount code is shown and the bonus type code is
    // hidden.
    EXPECT_TRUE(form->EditBonusChargeCode->Visible());
    EXPECT_TRUE(form->LabelBonusChargeCode->Visible());
    EXPECT_FALSE(form->EditGuestBonusTypeCode->Visible());
    EXPECT_FALSE(form->LabelGuestBonusTypeCode->Visible());

    // The file holds only the password record.
    const auto before = testsupport::ReadBytes(SettingsFile());
    // The root reports no values even though the password path exists, so the record is not
    // counted among the root's own values.
    const auto tree = ReadTree(SettingsFile());
    EXPECT_EQ(tree->ValueCount(), 0);
    EXPECT_TRUE(tree->ValueExists(PasswordValuePath));

    Show(form.get());
    // Loading the defaults does not mark the form modified.
    EXPECT_FALSE(form->Modified());
    form->Close();
    EXPECT_FALSE(form->Visible());
    // Close asks nothing because nothing changed, and the bytes below prove nothing was written.
    EXPECT_TRUE(SeenDialogs().empty()) << "no question without a change";
    EXPECT_EQ(testsupport::ReadBytes(SettingsFile()), before);
}

// The defaults apply only to absent parameters; a stored value stays whatever it is.
TEST_F(KestrelFormTest, DefaultsOnlyForAbsentParameters) {
    // Each stored value differs from its default; for example, FOOrderPrefix holds Int64 0 and
    // shows "0", and an empty GuestIdPrefix stays empty instead of becoming "0000".
    WriteTree(SettingsFile(), [](TParamSection& root) {
        root.GetValue("WriteLog", true, TParamValueKind::Boolean).SetAsBoolean(false);
        root.GetValue("LogVerbosity", true, TParamValueKind::Integer).SetAsInteger(0);
        root.GetValue("WriteHTTPLog", true, TParamValueKind::Boolean).SetAsBoolean(true);
        root.GetValue("EnterBonusSum", true, TParamValueKind::Boolean).SetAsBoolean(false);
        root.GetValue("DishDiscounts", true, TParamValueKind::Boolean).SetAsBoolean(false);
        root.GetValue("GuestIdPrefix", true, TParamValueKind::String).SetAsString("");
        root.GetValue("FOOrderPrefix", true, TParamValueKind::Int64).SetInt64(0);
        root.GetValue("ProductId", true, TParamValueKind::String).SetAsString("dish");
    });
    TFormPtr form = StartWithPassword();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->CheckBoxLogFile->Checked());
    // Logging switched off disables the verbosity group and the HTTP log box, while the HTTP box
    // keeps its stored checked state.
    EXPECT_FALSE(form->RadioGroupLogVerbosity->Enabled());
    EXPECT_FALSE(form->CheckBoxHttpLogFile->Enabled());
    EXPECT_TRUE(form->CheckBoxHttpLogFile->Checked());
    EXPECT_EQ(form->RadioGroupLogVerbosity->ItemIndex(), 0);
    EXPECT_FALSE(form->CheckBoxSelectBonusAmount->Checked());
    EXPECT_FALSE(form->CheckBoxDishDiscounts->Checked());
    EXPECT_EQ(form->EditKRIDPrefix->Text(), "");
    EXPECT_EQ(form->EditFOPrefix->Text(), "0");
    EXPECT_EQ(form->EditProductId->Text(), "dish");
    Show(form.get());
    EXPECT_FALSE(form->Modified());
}

// ---------------------------------------------------------------------------------------------
// Layout

TEST_F(KestrelFormTest, LayoutOfTheBoxesFollowsTheProxyRow) {
    // UseProxy is stored as true, so the proxy panel starts visible.
    WriteTree(SettingsFile(), [](TParamSection& root) {
        root.GetValue("UseProxy", true, TParamValueKind::Boolean).SetAsBoolean(true);
    });
    TFormPtr form = StartWithPassword();
    ASSERT_TRUE(form);
    Show(form.get());

    // The stack is taller than the window: a scroll bar, and the boxes as wide as what is left.
    EXPECT_TRUE(form->VertScrollBarVisible());
    // The aligned boxes sit at Left 3 with a 3-pixel margin on each side, hence the 6 pixels
    // subtracted. PanelExtraButtons has no margins, so it starts at 0 and is 6 pixels wider.
    const int boxWidth = form->ClientWidth() - 6;
    struct TBox {
        TControl* Box;
        int Left, Top, Width, Height, TabOrder;
    };
    // shift is the height the proxy panel takes. Only GroupBoxAPI shrinks, and each box below
    // moves up by the same amount: with 34, GroupBoxAPI becomes 228 high and GroupBoxRKeeper
    // starts at 237. Tab order differs from the visual order, since Prefixes (4) sits above Log
    // (2).
    const auto checkBoxes = [&](int shift) {
        const TBox boxes[] = {
            {form->GroupBoxAPI, 3, 3, boxWidth, 262 - shift, 0},
            {form->GroupBoxRKeeper, 3, 271 - shift, boxWidth, 260, 1},
            {form->GroupBoxPrefixes, 3, 537 - shift, boxWidth, 126, 4},
            {form->GroupBoxLog, 3, 669 - shift, boxWidth, 180, 2},
            {form->PanelExtraButtons, 0, 852 - shift, boxWidth + 6, 52, 3},
        };
        for (const TBox& b : boxes) {
            SCOPED_TRACE(b.Box->Name());
            EXPECT_EQ(b.Box->Parent(), form.get());
            EXPECT_EQ(b.Box->Align(), alTop);
            // TRect is built from left, top, right and bottom, so right and bottom are left +
            // width and top + height.
            EXPECT_EQ(b.Box->BoundsRect(), (TRect{b.Left, b.Top, b.Left + b.Width, b.Top + b.Height}));
            EXPECT_EQ(dynamic_cast<TWinControl*>(b.Box)->TabOrder(), b.TabOrder);
        }
    };
    checkBoxes(0);
    EXPECT_TRUE(form->PanelProxy->Visible());

    // Setting the box from code gives the same layout change as a click, and toggling it back
    // restores the first layout exactly.
    form->CheckBoxUseProxy->SetChecked(false);
    EXPECT_FALSE(form->PanelProxy->Visible());
    checkBoxes(34);
    form->CheckBoxUseProxy->SetChecked(true);
    checkBoxes(0);

    // Anchored to the right: the same distance to the box's edge as designed.
    EXPECT_EQ(form->EditAPIURL->Left(), 101);
    EXPECT_EQ(form->EditAPIURL->Width(), boxWidth - 101 - 22);
    EXPECT_EQ(form->RadioGroupLogVerbosity->Width(), boxWidth - 16 - 27);
    EXPECT_EQ(form->ButtonNewValue->Left(), boxWidth + 6 - 116 - 17);
}

// The design places of the controls are the layout table's, checked for every form at once.
TEST(KestrelFormStructure, ControlsOfTheBoxes) {
    TComponentPtr<TFormKestrelSettings> form(new TFormKestrelSettings(nullptr));
    for (TControl* control : std::initializer_list<TControl*>{form->LabelProxyAddress, form->EditProxyAddress,
                                                              form->LabelProxyPort, form->EditProxyPort})
        EXPECT_EQ(control->Parent(), form->PanelProxy) << control->Name();
    // The four proxy controls sit inside PanelProxy inside GroupBoxAPI, so hiding the panel hides
    // all of them and shortens only that box.
    EXPECT_EQ(form->PanelProxy->Parent(), form->GroupBoxAPI);
    EXPECT_EQ(form->GroupBoxPrefixes->Caption(), "Диапазоны и префиксы");
    EXPECT_TRUE(form->GroupBoxPrefixes->AlignWithMargins());
    EXPECT_TRUE(form->GroupBoxLog->AlignWithMargins());
    EXPECT_FALSE(form->PanelExtraButtons->AlignWithMargins());
    EXPECT_EQ(form->PanelProxy->BevelOuter(), bvNone);
    EXPECT_EQ(form->PanelProxy->Align(), alNone);
}

// ---------------------------------------------------------------------------------------------
// Validation

// Each fault in turn: the fields are emptied (the defaults too), then every save stops at the next
// one, in the order of the components, with its label's caption and the focus in it.
class KestrelValidationOrder : public KestrelFormTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KestrelValidationOrder, EachFaultInTurn) {
    // The parameter is false or true; with true, the two proxy edits join the checked fields.
    const bool useProxy = GetParam();
    TFormPtr form = StartFirstTime();
    ASSERT_TRUE(form);
    Show(form.get());
    if (useProxy)
        form->CheckBoxUseProxy->SetChecked(true);

    struct TRow {
        TEdit* Edit;
        std::string Caption;
        std::string Value;
    };
    // The rows follow the order the form checks them in, which is component order: the inherited
    // GuestChargeCode, API URL and key come first, and among the prefixes the creation order
    // "EditKRIDPrefix EditCardEnd EditFOPrefix EditCardStart" puts the card start last.
    std::vector<TRow> rows = {
        {form->EditGuestChargeCode, "Код скидки для авторизации карты", "11"},
        {form->EditAPIURL, "URL API", "https://api.example.test/v3/operations/sync"},
        {form->EditSecretKey, "Ключ API", "key"},
        {form->EditActionChargeCode, "Код скидки для акций", "12"},
        {form->EditInterfaceCode, "Код интерфейса", "13"},
        {form->EditBonusChargeCode, "Код скидки для бонусов", "14"},
        {form->EditClearingCardCode, "Код карты для удаления рассчета из заказа", "15"},
        {form->EditCleanOldOrders, "часов", "16"},
    };
    if (useProxy) {
        rows.push_back({form->EditProxyAddress, "Адрес прокси", "proxy.local"});
        rows.push_back({form->EditProxyPort, "Порт прокси", "8080"});
    }
    const std::vector<TRow> tail = {
        {form->EditEndpointId, "Endpoint ID", "shop"},
        {form->EditPointOfContact, "ID ресторана", "кафе"},
        {form->EditProductId, "Имя Id блюд", "rkeeper"},
        {form->EditKRIDPrefix, "Префикс для ввода kestrelId гостя", "0000"},
        {form->EditCardEnd, "до", "200"},
        {form->EditFOPrefix, "Префикс для передачи kestrelId заказа от Fast Operator", "$5000000000000000"},
        {form->EditCardStart, "Диапазон номеров карт от", "100"},
    };
    rows.insert(rows.end(), tail.begin(), tail.end());
    // Every field is emptied, defaults included, so each row becomes a fault.
    for (const TRow& row : rows)
        row.Edit->SetText("");
    // Hidden in this form: never checked, although empty.
    EXPECT_EQ(form->EditGuestBonusTypeCode->Text(), "");

    // Each save stops at the first remaining empty field with "Укажите " plus its caption; filling
    // that field moves the stop to the next row.
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Caption);
        ExpectSaveStops(form.get(), WarningTitle, "Укажите " + row.Caption, row.Edit);
        row.Edit->SetText(row.Value);
    }
    // With every field filled, the save succeeds and clears Modified.
    EXPECT_TRUE(form->SaveSettings());
    EXPECT_FALSE(form->Modified());
    const auto tree = ReadTree(SettingsFile());
    EXPECT_EQ(tree->ReadString("FirstCardNumber", ""), "100");
    // The defaults reach the file with this save, each in the kind its edit creates.
    EXPECT_EQ(tree->GetValue("FOOrderPrefix").Kind(), TParamValueKind::Int64);
    // "$5000000000000000" is hexadecimal 0x5000000000000000, which is 5764607523034234880 as an
    // Int64.
    EXPECT_EQ(tree->GetValue("FOOrderPrefix").GetInt64(), 5764607523034234880);
    EXPECT_EQ(tree->GetValue("GuestIdPrefix").Kind(), TParamValueKind::String);
    EXPECT_EQ(tree->GetValue("GuestIdPrefix").GetAsString(), "0000");
    // The verbosity was never touched, yet its default is written by this first save.
    EXPECT_EQ(tree->GetValue("LogVerbosity").GetAsInteger(), 1);
    EXPECT_TRUE(tree->GetValue("EnterBonusSum").GetAsBoolean());
    // The file started with only the password record, so a proxy address exists only when the
    // proxy was switched on.
    EXPECT_EQ(tree->ValueExists("ProxyAddress"), useProxy);
    // The hidden bonus type edit is never written.
    EXPECT_FALSE(tree->ValueExists("BonusTypeCode"));
}

// The name generator gives the instances the suffixes ProxyOff and ProxyOn.
INSTANTIATE_TEST_SUITE_P(Proxy, KestrelValidationOrder, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("ProxyOn") : std::string("ProxyOff");
                         });

// ---------------------------------------------------------------------------------------------
// Card range, proxy row, key filters

TEST_F(KestrelFormTest, CardRangeStopsTheSaveInTheFirstNumber) {
    // The reference file supplies valid values for every other field, so only the card range can
    // stop these saves.
    std::filesystem::copy_file(testsupport::DataPath("settings/kestrel-1234.dat"), SettingsFile());
    TFormPtr form = StartWithPassword();
    ASSERT_TRUE(form);
    Show(form.get());

    struct TCase {
        const char* First;
        const char* Last;
        bool Valid;
    };
    const TCase cases[] = {
        {"100", "99", false},
        {"100", "100", true},
        {"9223372036854775807", "9223372036854775806", false},
        {"9223372036854775806", "9223372036854775807", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.First) + " .. " + c.Last);
        form->EditCardStart->SetText(c.First);
        form->EditCardEnd->SetText(c.Last);
        // An invalid range stops the save with the title "Ошибка" and puts the focus in the first
        // number, not the last.
        if (!c.Valid) {
            ExpectSaveStops(form.get(), "Ошибка", "Неверный диапазон номеров карт", form->EditCardStart);
            continue;
        }
        EXPECT_TRUE(form->SaveSettings());
        const auto tree = ReadTree(SettingsFile());
        const TParamValue& first = tree->GetValue("FirstCardNumber");
        const TParamValue& last = tree->GetValue("LastCardNumber");
        // Card numbers are stored as Int64; converting them back to text must give the typed
        // digits, for example 9223372036854775807 exactly.
        ASSERT_EQ(first.Kind(), TParamValueKind::Int64);
        ASSERT_EQ(last.Kind(), TParamValueKind::Int64);
        EXPECT_EQ(std::to_string(first.GetInt64()), c.First);
        EXPECT_EQ(std::to_string(last.GetInt64()), c.Last);
    }
}

TEST_F(KestrelFormTest, ProxyOffKeepsTheStoredProxyAndProxyOnRequiresTheAddress) {
    std::filesystem::copy_file(testsupport::DataPath("settings/kestrel-1234.dat"), SettingsFile());
    TFormPtr form = StartWithPassword();
    ASSERT_TRUE(form);
    Show(form.get());
    ASSERT_TRUE(form->CheckBoxUseProxy->Checked());
    EXPECT_TRUE(form->PanelProxy->Visible());
    // 262 with the proxy panel shown, 228 without it: the panel's 34 pixels.
    EXPECT_EQ(form->GroupBoxAPI->Height(), 262);
    EXPECT_TRUE(form->EditProxyAddress->Enabled());
    EXPECT_TRUE(form->EditProxyPort->Enabled());
    EXPECT_EQ(form->EditProxyAddress->Text(), "10.0.0.8");
    EXPECT_EQ(form->EditProxyPort->Text(), "3128");
    EXPECT_FALSE(form->Modified());

    // A click by the user.
    TestDriver::Click(form->CheckBoxUseProxy);
    EXPECT_FALSE(form->CheckBoxUseProxy->Checked());
    EXPECT_TRUE(form->Modified());
    EXPECT_FALSE(form->PanelProxy->Visible());
    EXPECT_EQ(form->GroupBoxAPI->Height(), 228);
    EXPECT_FALSE(form->EditProxyAddress->Enabled());
    EXPECT_FALSE(form->EditProxyPort->Enabled());

    // Switched off, the proxy edits are neither checked nor stored.
    form->EditProxyAddress->SetText("");
    form->EditProxyPort->SetText("not a port");
    EXPECT_TRUE(form->SaveSettings());
    auto tree = ReadTree(SettingsFile());
    EXPECT_FALSE(tree->GetValue("UseProxy").GetAsBoolean());
    // The address and port already in the file are kept unchanged, the port still of Integer kind.
    EXPECT_EQ(tree->GetValue("ProxyAddress").GetAsString(), "10.0.0.8");
    EXPECT_EQ(tree->GetValue("ProxyPort").Kind(), TParamValueKind::Integer);
    EXPECT_EQ(tree->GetValue("ProxyPort").GetAsInteger(), 3128);

    TestDriver::Click(form->CheckBoxUseProxy);
    EXPECT_TRUE(form->PanelProxy->Visible());
    EXPECT_EQ(form->GroupBoxAPI->Height(), 262);
    EXPECT_TRUE(form->EditProxyAddress->Enabled());
    // With the proxy on again, the empty address stops the save first; after it is filled, the
    // non-numeric port gets its own message asking for a number.
    ExpectSaveStops(form.get(), WarningTitle, "Укажите Адрес прокси", form->EditProxyAddress);
    form->EditProxyAddress->SetText("proxy.local");
    ExpectSaveStops(form.get(), WarningTitle, "Неверное значение для Порт прокси, введите число", form->EditProxyPort);
    form->EditProxyPort->SetText("8080");
    EXPECT_TRUE(form->SaveSettings());
    tree = ReadTree(SettingsFile());
    EXPECT_TRUE(tree->GetValue("UseProxy").GetAsBoolean());
    EXPECT_EQ(tree->GetValue("ProxyAddress").GetAsString(), "proxy.local");
    EXPECT_EQ(tree->GetValue("ProxyPort").GetAsInteger(), 8080);
}

// Typed keys, one event each: the numeric edits take digits only, the order prefix a decimal or a
// "$" hexadecimal number in capitals, the text edits anything.
TEST_F(KestrelFormTest, KeyFilters) {
    TFormPtr form = StartFirstTime();
    ASSERT_TRUE(form);
    Show(form.get());
    // The proxy is switched on so the proxy edits are enabled and receive keys.
    form->CheckBoxUseProxy->SetChecked(true);

    // Traced through the digit filter, "1a2Я$ -3F9" keeps only 1, 2, 3 and 9, giving "1239".
    const std::string digits = "1a2Я$ -3F9";
    // Traced through the prefix filter, "$5aFfB-я0g" keeps "$", "5", "F", "B" and "0", drops the
    // lowercase letters and the other characters, and gives "$5FB0".
    const std::string prefix = "$5aFfB-я0g";
    const std::string text = "Ab1$ яЁ";
    struct TRow {
        TEdit* Edit;
        // The references point at the three strings above, which outlive rows.
        const std::string& Typed;
        std::string Shown;
    };
    const TRow rows[] = {
        {form->EditGuestChargeCode, digits, "1239"},
        {form->EditBonusChargeCode, digits, "1239"},
        {form->EditActionChargeCode, digits, "1239"},
        {form->EditInterfaceCode, digits, "1239"},
        {form->EditClearingCardCode, digits, "1239"},
        {form->EditCleanOldOrders, digits, "1239"},
        {form->EditProxyPort, digits, "1239"},
        {form->EditKRIDPrefix, digits, "1239"},
        {form->EditCardStart, digits, "1239"},
        {form->EditCardEnd, digits, "1239"},
        {form->EditFOPrefix, prefix, "$5FB0"},
        {form->EditAPIURL, text, text},
        {form->EditSecretKey, text, text},
        {form->EditEndpointId, text, text},
        {form->EditPointOfContact, text, text},
        {form->EditProductId, text, text},
        {form->EditProxyAddress, text, text},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Edit->Name());
        row.Edit->SetText("");
        // The edit is emptied and given the focus before each keystroke sequence, so the result
        // depends only on the typed keys.
        row.Edit->SetFocus();
        TestDriver::TypeText(row.Edit, row.Typed);
        EXPECT_EQ(row.Edit->Text(), row.Shown);
        // Control keys pass every filter.
        TestDriver::PressKey(row.Edit, TestDriver::TKey::Backspace);
        EXPECT_EQ(row.Edit->Text(), WithoutLastCharacter(row.Shown));
    }
}

// ---------------------------------------------------------------------------------------------
// Round trip

struct TStoredValue {
    std::string Name;
    // This is the kind's name as ParamValueKindName writes it; the saved values are compared
    // against it.
    std::string Kind;
    nlohmann::json Value;
};

// at() throws when a key is missing, which fails the test instead of yielding a partial list.
std::vector<TStoredValue> ReferenceValues() {
    std::ifstream in(testsupport::DataPath("settings/kestrel-1234.json"));
    const nlohmann::json json = nlohmann::json::parse(in);
    std::vector<TStoredValue> values;
    for (const auto& v : json.at("values"))
        values.push_back({v.at("name").get<std::string>(), v.at("kind").get<std::string>(), v.at("value")});
    return values;
}

// The value as the reference tree's JSON writes it.
nlohmann::json JsonOf(const TParamValue& value) {
    // Strings are converted from ANSI to UTF-8 to compare with the JSON; any other kind, such as
    // Float or Binary, becomes null.
    switch (value.Kind()) {
    case TParamValueKind::Boolean:
        return value.GetAsBoolean();
    case TParamValueKind::Integer:
        return value.GetAsInteger();
    case TParamValueKind::Int64:
        return value.GetInt64();
    case TParamValueKind::String:
        return AnsiToUtf8(value.GetAsString());
    default:
        return nullptr;
    }
}

// What the bound control shows, in the same terms.
nlohmann::json JsonOf(TControl* control, const std::string& kind) {
    // Check boxes compare as booleans and radio groups as their index; any other control is
    // compared by its text.
    if (auto* box = dynamic_cast<TCheckBox*>(control))
        return box->Checked();
    if (auto* group = dynamic_cast<TRadioGroup*>(control))
        return group->ItemIndex();
    const std::string text = control->Text();
    // A String parameter compares as raw text; any other kind must parse as an Int64, and a text
    // that does not parse fails the expectation and yields 0.
    if (kind == "String")
        return text;
    int64_t number = 0;
    EXPECT_TRUE(TryStrToInt64(text, number)) << control->Name() << ": " << text;
    return number;
}

// The map is keyed by Hint, which is the parameter name; with a duplicate Hint, the later
// component would win.
std::map<std::string, TControl*> BoundControls(TForm* form) {
    std::map<std::string, TControl*> bound;
    for (int i = 0; i < form->ComponentCount(); ++i) {
        auto* control = dynamic_cast<TControl*>(form->Components(i));
        if (control && !control->Hint().empty() && !dynamic_cast<TLabel*>(control))
            bound[control->Hint()] = control;
    }
    return bound;
}

TEST_F(KestrelFormTest, RoundTripOfTheReferenceFile) {
    // The reference settings plus values that no visible control owns.
    {
        // The block scope releases this tree before the form starts.
        auto tree =
            LoadSettingsFile(testsupport::DataPath("settings/kestrel-1234.dat").string(), TKestrelSettingsHelper::Seed);
        // These three values have no visible control: the hidden bonus type code, a value in a
        // subsection, and a Float.
        tree->GetValue("BonusTypeCode", true, TParamValueKind::Integer).SetAsInteger(7);
        tree->GetValue("Plugin\\Note", true, TParamValueKind::String).SetAsString(Utf8ToAnsi("не трогать"));
        tree->GetValue("Ratio", true, TParamValueKind::Float).SetFloat(1.5);
        SaveSettingsFile(SettingsFile(), *tree, TKestrelSettingsHelper::Seed);
    }
    // This snapshot is taken before the form runs; the value count and the password block are
    // compared against it after the save.
    const auto original = ReadTree(SettingsFile());
    const std::vector<TStoredValue> reference = ReferenceValues();
    ASSERT_FALSE(reference.empty());

    TFormPtr form = StartWithPassword();
    ASSERT_TRUE(form);
    std::map<std::string, TControl*> bound = BoundControls(form.get());
    for (const TStoredValue& v : reference) {
        SCOPED_TRACE(v.Name);
        // Every reference parameter must be shown by some bound control.
        ASSERT_TRUE(bound.count(v.Name)) << "no control shows it";
        EXPECT_EQ(JsonOf(bound[v.Name], v.Kind), v.Value);
    }
    EXPECT_EQ(form->EditGuestBonusTypeCode->Text(), "7"); // loaded, though hidden

    Show(form.get());
    EXPECT_FALSE(form->Modified());
    form->EditAPIURL->SetText("https://kestrel.example/v3/operations/sync");
    form->EditPointOfContact->SetText("Кафе «Ёлка» №2");
    form->EditClearingCardCode->SetText("42");
    form->EditFOPrefix->SetText("$10");
    form->EditCleanOldOrders->SetText("48");
    // The hidden edit is changed, yet BonusTypeCode stays 7 in the saved file.
    form->EditGuestBonusTypeCode->SetText("999"); // hidden: never stored
    // Each click toggles the box, so DishDiscounts ends true and CleanOldOrders ends false, as
    // listed in changed.
    TestDriver::Click(form->CheckBoxDishDiscounts);
    TestDriver::Click(form->CheckBoxCleanOldOrders);
    TestDriver::ClickItem(form->RadioGroupLogVerbosity, 0);
    // "$10" is hexadecimal, so FOOrderPrefix is stored as 16.
    const std::map<std::string, nlohmann::json> changed = {
        {"APIURL", "https://kestrel.example/v3/operations/sync"},
        {"PointOfContact", "Кафе «Ёлка» №2"},
        {"ClearingCardCode", 42},
        {"FOOrderPrefix", 16},
        {"CleanOldOrdersDelta", 48},
        {"DishDiscounts", true},
        {"CleanOldOrders", false},
        {"LogVerbosity", 0},
    };
    SaveByClosing(form.get());
    // The bytes are the program's own: every system the editor runs on writes exactly these.
    EXPECT_EQ(testsupport::ReadBytes(SettingsFile()),
              testsupport::ReadBytes(testsupport::DataPath("settings/kestrel-1234-edited.dat")));

    const auto saved = ReadTree(SettingsFile());
    for (const TStoredValue& v : reference) {
        SCOPED_TRACE(v.Name);
        // FindValue gives nullptr for an absent name; the ASSERT stops the test there.
        const TParamValue* value = saved->FindValue(v.Name);
        ASSERT_NE(value, nullptr);
        // A value keeps its kind; only the changed ones differ.
        EXPECT_EQ(ParamValueKindName(value->Kind()), v.Kind);
        const auto it = changed.find(v.Name);
        EXPECT_EQ(JsonOf(*value), it == changed.end() ? v.Value : it->second);
    }
    // An equal count means the save neither added nor dropped values, including the three no
    // control owns.
    EXPECT_EQ(saved->ValueCount(), original->ValueCount());
    EXPECT_EQ(saved->GetValue("BonusTypeCode").GetAsInteger(), 7);
    EXPECT_EQ(AnsiToUtf8(saved->GetValue("Plugin\\Note").GetAsString()), "не трогать");
    EXPECT_EQ(saved->GetValue("Ratio").GetFloat(), 1.5);
    const TParamValue& password = saved->GetValue(PasswordValuePath);
    const TParamValue& originalPassword = original->GetValue(PasswordValuePath);
    // The password block is compared byte by byte, so the save keeps the record as it was.
    ASSERT_EQ(password.DataSize(), originalPassword.DataSize());
    EXPECT_TRUE(
        std::equal(password.DataBlock(), password.DataBlock() + password.DataSize(), originalPassword.DataBlock()));
    // The first form is destroyed before the second one starts over the same file.
    form.reset();

    // The next start shows the changes.
    TFormPtr again = StartWithPassword();
    ASSERT_TRUE(again);
    bound = BoundControls(again.get());
    for (const auto& [name, value] : changed) {
        SCOPED_TRACE(name);
        // The kind recorded in the reference file decides how the control's text is read back.
        const auto kind = std::find_if(reference.begin(), reference.end(), [&](const TStoredValue& v) {
                              return v.Name == name;
                          })->Kind;
        EXPECT_EQ(JsonOf(bound[name], kind), value);
    }
    // The stored 16 is shown in decimal on the next start, not as "$10".
    EXPECT_EQ(again->EditFOPrefix->Text(), "16");
}

} // namespace
