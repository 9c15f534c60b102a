/*
 * Builds the Kestrel settings window from a layout table on top of the inherited card-interface
 * form, then ties behaviour to its controls. The constructor applies the table and fetches each
 * new control by name into its member. It then sets the few properties the table has no column
 * for, and wires the change, key and click handlers. SetupControls rearranges the discount-code
 * rows. LoadControls runs after the inherited fill to bring the proxy panel in line and give
 * absent parameters defaults. ValidateControls adds the card-range check after the inherited
 * checks. The proxy check box drives both the proxy panel's visibility and the API box's height.
 */
#include "forms/KRSettings.h"

#include <cstdint>

#include "forms/FormLayout.h"
#include "platform/gui/Dialogs.h"
#include "share/units32/NumberText.h"

TFormKestrelSettings* FormKestrelSettings = nullptr;

namespace {

// Height of the proxy row that the API box gains while the proxy is on.
constexpr int ProxyRowHeight = 34;

using enum TControlClass;
// Controls anchored on both sides widen with their box, as the URL edit and the verbosity group
// do.
constexpr TAnchors LeftTopRight = akLeft | akTop | akRight;

// The inherited controls this form changes, whole, then its own in creation order. Labels are 16
// high, edits 24, check boxes 17.
// clang-format off
const TLayoutRow Layout[] = {
    {.Name = "GroupBoxAPI",               .Class = GroupBox,   .Bounds = {3, 3, 620, 262},    .Caption = "Подключение к API и его настройки", .TabOrder = 0, .Margins = 3, .Align = alTop},
    {.Name = "EditAPIURL",                .Class = Edit,       .Parent = "GroupBoxAPI", .Bounds = {101, 21, 497, 24}, .TabOrder = 0, .Hint = "APIURL", .Anchors = LeftTopRight},
    {.Name = "GroupBoxRKeeper",           .Class = GroupBox,   .Bounds = {3, 271, 620, 260},  .Caption = "Настройки RKeeper", .TabOrder = 1, .Margins = 3, .Align = alTop},
    // Not bound (labels never are): the Hint is the caption that RadioGroupWorkModeClick puts in place.
    {.Name = "LabelGuestChargeCode",      .Class = Label,      .Parent = "GroupBoxRKeeper", .Bounds = {16, 24, 140, 16}, .Caption = "Код скидки для бонусов", .Hint = "Код скидки для авторизации карты"},
    {.Name = "GroupBoxLog",               .Class = GroupBox,   .Bounds = {3, 669, 620, 180},  .Caption = "Ведение лога", .TabOrder = 2, .Margins = 3, .Align = alTop},
    {.Name = "RadioGroupLogVerbosity",    .Class = RadioGroup, .Parent = "GroupBoxLog", .Bounds = {16, 55, 577, 70}, .Caption = "Насколько подробным должен быть лог", .TabOrder = 1, .Hint = "LogVerbosity", .Anchors = LeftTopRight},
    {.Name = "PanelExtraButtons",         .Class = Panel,      .Bounds = {0, 852, 626, 52},   .Caption = "", .TabOrder = 3, .Align = alTop},
    {.Name = "ButtonNewValue",            .Class = Button,     .Parent = "PanelExtraButtons", .Bounds = {493, 6, 116, 25}, .Caption = ChangePasswordCaption, .TabOrder = 0, .Anchors = akTop | akRight},

    {.Name = "LabelActionChargeCode",     .Class = Label,      .Parent = "GroupBoxRKeeper", .Bounds = {16, 92, 127, 16},   .Caption = "Код скидки для акций"},
    {.Name = "LabelInterfaceCode",        .Class = Label,      .Parent = "GroupBoxRKeeper", .Bounds = {16, 126, 96, 16},   .Caption = "Код интерфейса"},
    {.Name = "LabelBonusChargeCode",      .Class = Label,      .Parent = "GroupBoxRKeeper", .Bounds = {16, 58, 140, 16},   .Caption = "Код скидки для бонусов"},
    {.Name = "LabelClearingCardCode",     .Class = Label,      .Parent = "GroupBoxRKeeper", .Bounds = {16, 190, 261, 16},  .Caption = "Код карты для удаления рассчета из заказа"},
    {.Name = "LabelCleanOldOrders",       .Class = Label,      .Parent = "GroupBoxRKeeper", .Bounds = {418, 224, 34, 16},  .Caption = "часов"},
    {.Name = "EditActionChargeCode",      .Class = Edit,       .Parent = "GroupBoxRKeeper", .Bounds = {327, 89, 82, 24},   .TabOrder = 3, .Hint = "ActionDiscountCode", .Tag = 1},
    {.Name = "EditInterfaceCode",         .Class = Edit,       .Parent = "GroupBoxRKeeper", .Bounds = {327, 123, 82, 24},  .TabOrder = 4, .Hint = "InterfaceCode", .Tag = 1},
    {.Name = "EditBonusChargeCode",       .Class = Edit,       .Parent = "GroupBoxRKeeper", .Bounds = {327, 55, 82, 24},   .TabOrder = 2, .Hint = "BonusSumDiscountCode", .Tag = 1},
    {.Name = "CheckBoxSelectBonusAmount", .Class = CheckBox,   .Parent = "GroupBoxRKeeper", .Bounds = {16, 160, 267, 17},  .Caption = "Выбрать сумму бонусов к списанию", .TabOrder = 5, .Hint = "EnterBonusSum"},
    {.Name = "CheckBoxDishDiscounts",     .Class = CheckBox,   .Parent = "GroupBoxRKeeper", .Bounds = {327, 160, 267, 17}, .Caption = "Использовать скидки на блюдо", .TabOrder = 6, .Hint = "DishDiscounts"},
    {.Name = "EditClearingCardCode",      .Class = Edit,       .Parent = "GroupBoxRKeeper", .Bounds = {327, 187, 192, 24}, .TabOrder = 7, .Hint = "ClearingCardCode", .Tag = 3},
    {.Name = "CheckBoxCleanOldOrders",    .Class = CheckBox,   .Parent = "GroupBoxRKeeper", .Bounds = {16, 224, 305, 17},  .Caption = "Автоматически удалять старые расчеты через", .TabOrder = 8, .Hint = "CleanOldOrders"},
    {.Name = "EditCleanOldOrders",        .Class = Edit,       .Parent = "GroupBoxRKeeper", .Bounds = {327, 221, 82, 24},  .TabOrder = 9, .Hint = "CleanOldOrdersDelta", .Tag = 1},
    {.Name = "LabelEndpointId",           .Class = Label,      .Parent = "GroupBoxAPI", .Bounds = {16, 92, 65, 16},    .Caption = "Endpoint ID"},
    {.Name = "Label2",                    .Class = Label,      .Parent = "GroupBoxAPI", .Bounds = {418, 92, 132, 16},  .Caption = "( ID проекта Kestrel )"},
    {.Name = "LabelPointOfContact",       .Class = Label,      .Parent = "GroupBoxAPI", .Bounds = {16, 126, 77, 16},   .Caption = "ID ресторана"},
    {.Name = "Label4",                    .Class = Label,      .Parent = "GroupBoxAPI", .Bounds = {418, 126, 153, 16}, .Caption = "( Kestrel pointOfContact )"},
    {.Name = "LabelProductId",            .Class = Label,      .Parent = "GroupBoxAPI", .Bounds = {16, 160, 73, 16},   .Caption = "Имя Id блюд"},
    {.Name = "Label1",                    .Class = Label,      .Parent = "GroupBoxAPI", .Bounds = {418, 160, 161, 16}, .Caption = "( Для раздела product/ids )"},
    {.Name = "CheckBoxUseProxy",          .Class = CheckBox,   .Parent = "GroupBoxAPI", .Bounds = {101, 194, 308, 17}, .Caption = "Подключаться через HTTPS прокси", .TabOrder = 4, .Hint = "UseProxy"},
    {.Name = "PanelProxy",                .Class = Panel,      .Parent = "GroupBoxAPI", .Bounds = {2, 219, 629, ProxyRowHeight}, .Caption = "", .TabOrder = 5},
    {.Name = "LabelProxyPort",            .Class = Label,      .Parent = "PanelProxy",  .Bounds = {247, 9, 72, 16},    .Caption = "Порт прокси"},
    {.Name = "LabelProxyAddress",         .Class = Label,      .Parent = "PanelProxy",  .Bounds = {14, 9, 79, 16},     .Caption = "Адрес прокси"},
    {.Name = "EditProxyAddress",          .Class = Edit,       .Parent = "PanelProxy",  .Bounds = {99, 6, 138, 24},    .TabOrder = 0, .Hint = "ProxyAddress"},
    {.Name = "EditProxyPort",             .Class = Edit,       .Parent = "PanelProxy",  .Bounds = {325, 6, 82, 24},    .TabOrder = 1, .Hint = "ProxyPort", .Tag = 1},
    {.Name = "EditEndpointId",            .Class = Edit,       .Parent = "GroupBoxAPI", .Bounds = {101, 89, 308, 24},  .TabOrder = 2, .Hint = "EndpointId"},
    {.Name = "EditPointOfContact",        .Class = Edit,       .Parent = "GroupBoxAPI", .Bounds = {101, 123, 308, 24}, .TabOrder = 3, .Hint = "PointOfContact"},
    {.Name = "EditProductId",             .Class = Edit,       .Parent = "GroupBoxAPI", .Bounds = {101, 157, 308, 24}, .TabOrder = 6, .Hint = "ProductId"},
    {.Name = "GroupBoxPrefixes",          .Class = GroupBox,   .Bounds = {3, 537, 620, 126},  .Caption = "Диапазоны и префиксы", .TabOrder = 4, .Margins = 3, .Align = alTop},
    {.Name = "LabelKRIDPrefix",           .Class = Label,      .Parent = "GroupBoxPrefixes", .Bounds = {16, 24, 213, 16},  .Caption = "Префикс для ввода kestrelId гостя"},
    {.Name = "LabelCardStart",            .Class = Label,      .Parent = "GroupBoxPrefixes", .Bounds = {16, 58, 158, 16},  .Caption = "Диапазон номеров карт от"},
    {.Name = "LabelFOPrefix",             .Class = Label,      .Parent = "GroupBoxPrefixes", .Bounds = {16, 92, 342, 16},  .Caption = "Префикс для передачи kestrelId заказа от Fast Operator"},
    {.Name = "LabelCardEnd",              .Class = Label,      .Parent = "GroupBoxPrefixes", .Bounds = {346, 58, 14, 16},  .Caption = "до"},
    {.Name = "EditKRIDPrefix",            .Class = Edit,       .Parent = "GroupBoxPrefixes", .Bounds = {369, 21, 150, 24}, .TabOrder = 0, .Hint = "GuestIdPrefix"},
    {.Name = "EditCardEnd",               .Class = Edit,       .Parent = "GroupBoxPrefixes", .Bounds = {369, 55, 150, 24}, .TabOrder = 2, .Hint = "LastCardNumber", .Tag = 3},
    {.Name = "EditFOPrefix",              .Class = Edit,       .Parent = "GroupBoxPrefixes", .Bounds = {369, 89, 150, 24}, .TabOrder = 3, .Hint = "FOOrderPrefix", .Tag = 3},
    {.Name = "EditCardStart",             .Class = Edit,       .Parent = "GroupBoxPrefixes", .Bounds = {183, 55, 150, 24}, .TabOrder = 1, .Hint = "FirstCardNumber", .Tag = 3},
};
// clang-format on

} // namespace

// The table is a static array, so the returned span stays valid for the whole run of the program.
std::span<const TLayoutRow> KestrelLayout() {
    return Layout;
}

// Worked cases: "100" to "200" passes, and "5" to "5" passes because equal bounds are allowed. Two
// empty edits give 0 and -1 and fail, so the range cannot be left blank. An unparsable first
// number counts as 0, so "x" to "10" passes.
bool IsValidCardRange(const std::string& FirstText, const std::string& LastText) {
    int64_t first = 0;
    int64_t last = 0;
    if (!TryStrToInt64(FirstText, first))
        first = 0;
    if (!TryStrToInt64(LastText, last))
        last = -1;
    return last >= first;
}

// The base constructor runs first, so the inherited controls already exist when BuildLayout takes
// over the ones this table names.
TFormKestrelSettings::TFormKestrelSettings(TComponent* AOwner) : TFormFarCardsSettings(AOwner) {
    SetCaption("Интеграция с Kestrel");

    // The inherited group boxes, log group, button panel and the controls inside them get this
    // form's bounds, captions and bindings here.
    BuildLayout(this, KestrelLayout());
    // Each lookup raises when the table lacks the name or holds another class. The members and the
    // table must therefore change together.
    LabelActionChargeCode = LayoutControl<TLabel>(this, "LabelActionChargeCode");
    LabelInterfaceCode = LayoutControl<TLabel>(this, "LabelInterfaceCode");
    LabelBonusChargeCode = LayoutControl<TLabel>(this, "LabelBonusChargeCode");
    LabelClearingCardCode = LayoutControl<TLabel>(this, "LabelClearingCardCode");
    LabelCleanOldOrders = LayoutControl<TLabel>(this, "LabelCleanOldOrders");
    EditActionChargeCode = LayoutControl<TEdit>(this, "EditActionChargeCode");
    EditInterfaceCode = LayoutControl<TEdit>(this, "EditInterfaceCode");
    EditBonusChargeCode = LayoutControl<TEdit>(this, "EditBonusChargeCode");
    CheckBoxSelectBonusAmount = LayoutControl<TCheckBox>(this, "CheckBoxSelectBonusAmount");
    CheckBoxDishDiscounts = LayoutControl<TCheckBox>(this, "CheckBoxDishDiscounts");
    EditClearingCardCode = LayoutControl<TEdit>(this, "EditClearingCardCode");
    CheckBoxCleanOldOrders = LayoutControl<TCheckBox>(this, "CheckBoxCleanOldOrders");
    EditCleanOldOrders = LayoutControl<TEdit>(this, "EditCleanOldOrders");
    LabelEndpointId = LayoutControl<TLabel>(this, "LabelEndpointId");
    Label2 = LayoutControl<TLabel>(this, "Label2");
    LabelPointOfContact = LayoutControl<TLabel>(this, "LabelPointOfContact");
    Label4 = LayoutControl<TLabel>(this, "Label4");
    LabelProductId = LayoutControl<TLabel>(this, "LabelProductId");
    Label1 = LayoutControl<TLabel>(this, "Label1");
    CheckBoxUseProxy = LayoutControl<TCheckBox>(this, "CheckBoxUseProxy");
    PanelProxy = LayoutControl<TPanel>(this, "PanelProxy");
    LabelProxyPort = LayoutControl<TLabel>(this, "LabelProxyPort");
    LabelProxyAddress = LayoutControl<TLabel>(this, "LabelProxyAddress");
    EditProxyAddress = LayoutControl<TEdit>(this, "EditProxyAddress");
    EditProxyPort = LayoutControl<TEdit>(this, "EditProxyPort");
    EditEndpointId = LayoutControl<TEdit>(this, "EditEndpointId");
    EditPointOfContact = LayoutControl<TEdit>(this, "EditPointOfContact");
    EditProductId = LayoutControl<TEdit>(this, "EditProductId");
    GroupBoxPrefixes = LayoutControl<TGroupBox>(this, "GroupBoxPrefixes");
    LabelKRIDPrefix = LayoutControl<TLabel>(this, "LabelKRIDPrefix");
    LabelCardStart = LayoutControl<TLabel>(this, "LabelCardStart");
    LabelFOPrefix = LayoutControl<TLabel>(this, "LabelFOPrefix");
    LabelCardEnd = LayoutControl<TLabel>(this, "LabelCardEnd");
    EditKRIDPrefix = LayoutControl<TEdit>(this, "EditKRIDPrefix");
    EditCardEnd = LayoutControl<TEdit>(this, "EditCardEnd");
    EditFOPrefix = LayoutControl<TEdit>(this, "EditFOPrefix");
    EditCardStart = LayoutControl<TEdit>(this, "EditCardStart");

    // These properties have no table column. The proxy panel loses its outer bevel so it blends
    // into the API box. The bonus discount code row stays hidden until RadioGroupWorkModeClick
    // shows it during SetupControls.
    PanelProxy->SetBevelOuter(bvNone);
    LabelBonusChargeCode->SetVisible(false);
    EditBonusChargeCode->SetVisible(false);

    // Design values; the fill on loading and the defaults replace them.
    EditEndpointId->SetText("demo-test-1C-shop");
    EditProductId->SetText("rkeeper");
    // Both boxes start checked, matching the defaults LoadControls gives them when the tree lacks
    // these values.
    CheckBoxSelectBonusAmount->SetChecked(true);
    CheckBoxDishDiscounts->SetChecked(true);

    // Events.
    const auto change = [this](TObject* Sender) { CommonControlChange(Sender); };
    const auto digitsOnly = [this](TObject* Sender, char& Key) { DigitsOnlyKeyPress(Sender, Key); };
    // Every field that holds a value reports edits through CommonControlChange.
    // EditBonusChargeCode is wired too, although it starts hidden.
    for (TEdit* edit : {EditEndpointId, EditPointOfContact, EditProductId, EditProxyAddress, EditProxyPort,
                        EditBonusChargeCode, EditActionChargeCode, EditInterfaceCode, EditClearingCardCode,
                        EditCleanOldOrders, EditKRIDPrefix, EditFOPrefix, EditCardStart, EditCardEnd})
        edit->OnChange = change;
    // The numeric fields accept only what DigitsOnlyKeyPress lets through. EditEndpointId,
    // EditPointOfContact, EditProductId and EditProxyAddress take free text. EditFOPrefix gets its
    // own filter on the next line.
    for (TEdit* edit : {EditProxyPort, EditBonusChargeCode, EditActionChargeCode, EditInterfaceCode,
                        EditClearingCardCode, EditCleanOldOrders, EditKRIDPrefix, EditCardStart, EditCardEnd})
        edit->OnKeyPress = digitsOnly;
    // The order prefix needs "$" and the hexadecimal capitals, which a digits-only filter would
    // refuse.
    EditFOPrefix->OnKeyPress = [this](TObject* Sender, char& Key) { EditFOPrefixKeyPress(Sender, Key); };

    // The proxy box goes through its own handler, which also calls CommonControlChange. The other
    // three boxes report their clicks directly.
    CheckBoxUseProxy->OnClick = [this](TObject* Sender) { CheckBoxUseProxyClick(Sender); };
    CheckBoxSelectBonusAmount->OnClick = change;
    CheckBoxDishDiscounts->OnClick = change;
    CheckBoxCleanOldOrders->OnClick = change;
}

// Sender is ignored, so SetupControls passes the form itself. The method only sets visibility and
// a caption, so calling it again gives the same result.
void TFormKestrelSettings::RadioGroupWorkModeClick(TObject* /*Sender*/) {
    EditBonusChargeCode->SetVisible(true);
    LabelBonusChargeCode->SetVisible(true);
    EditGuestBonusTypeCode->SetVisible(false);
    LabelGuestBonusTypeCode->SetVisible(false);
    // The label's Hint holds the replacement caption, which keeps that text in the layout table.
    LabelGuestChargeCode->SetCaption(LabelGuestChargeCode->Hint());
}

void TFormKestrelSettings::CheckBoxUseProxyClick(TObject* Sender) {
    const bool useProxy = CheckBoxUseProxy->Checked();
    PanelProxy->SetVisible(useProxy);
    // PanelProxy sits at top 219 in the API box and LabelProxyAddress at top 9 inside the panel.
    // With the proxy on, the box height becomes 219 + 9 + 34 = 262, its design height. With the
    // proxy off it becomes 228, dropping the hidden panel's place.
    GroupBoxAPI->SetHeight(PanelProxy->Top() + LabelProxyAddress->Top() + (useProxy ? ProxyRowHeight : 0));
    // The edits are disabled as well as hidden, so while the proxy is off they cannot take input.
    EditProxyAddress->SetEnabled(useProxy);
    EditProxyPort->SetEnabled(useProxy);
    CommonControlChange(Sender);
}

void TFormKestrelSettings::EditFOPrefixKeyPress(TObject* /*Sender*/, char& Key) {
    // The key is a code-page byte: compare it unsigned, so that letters above 127 are not taken
    // for control characters.
    const auto code = static_cast<unsigned char>(Key);
    // Worked cases: Backspace (8) passes as a control key, and "$", "0" to "9" and "A" to "F"
    // pass. A lowercase "a" (97) or a byte such as 200 fails.
    const bool accepted = code < 32 || code == '$' || (code >= '0' && code <= '9') || (code >= 'A' && code <= 'F');
    if (!accepted)
        Key = 0;
}

void TFormKestrelSettings::SetupControls() {
    // The inherited setup runs first, so the inherited rows are in their base state before this
    // form swaps them.
    TFormFarCardsSettings::SetupControls();
    RadioGroupWorkModeClick(this);
}

void TFormKestrelSettings::LoadControls() {
    // The inherited fill comes first. The proxy sync must see the loaded check state, and each
    // default only fills a value that the tree does not hold.
    TFormFarCardsSettings::LoadControls();
    // Brings the panel's visibility, the proxy edits' enabled state and the API box height in line
    // with the loaded check state.
    CheckBoxUseProxyClick(CheckBoxUseProxy);
    // Because SetDefaultChecked runs the box's OnClick afterwards, the log options follow this
    // default as they would a loaded value.
    SetDefaultChecked(CheckBoxLogFile, true);
    SetDefaultItemIndex(RadioGroupLogVerbosity, 1);
    SetDefaultChecked(CheckBoxSelectBonusAmount, true);
    SetDefaultChecked(CheckBoxDishDiscounts, true);
    // The prefix defaults are text the key filters would also accept: only digits for
    // EditKRIDPrefix, and "$" with digits for EditFOPrefix.
    SetDefaultText(EditKRIDPrefix, "0000");
    SetDefaultText(EditFOPrefix, "$5000000000000000");
    SetDefaultText(EditProductId, "rkeeper");
}

bool TFormKestrelSettings::ValidateControls() {
    // Inherited faults are reported before the card range, so at most one message appears per
    // attempt.
    if (!TFormFarCardsSettings::ValidateControls())
        return false;
    if (IsValidCardRange(EditCardStart->Text(), EditCardEnd->Text()))
        return true;
    // Focus moves to the range's first edit before the message, so the user is back on it once the
    // message closes.
    EditCardStart->SetFocus();
    MessageDlg("Неверный диапазон номеров карт", mtError, {mbOK});
    return false;
}

TSettingsHelperClass TFormKestrelSettings::GetSettingsHelperClass() {
    // Names TKestrelSettingsHelper as the helper type for this form's settings.
    return SettingsHelperClass<TKestrelSettingsHelper>();
}
