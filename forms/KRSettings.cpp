#include "forms/KRSettings.h"

#include <cstdint>

#include "platform/gui/Dialogs.h"
#include "share/units32/NumberText.h"

TFormKestrelSettings* FormKestrelSettings = nullptr;

namespace {

constexpr int LabelHeight = 16;
constexpr int EditHeight = 24;
constexpr int CheckBoxHeight = 17;
// Height of the proxy row that the API box gains while the proxy is on.
constexpr int ProxyRowHeight = 34;

} // namespace

bool IsValidCardRange(const std::string& FirstText, const std::string& LastText) {
    int64_t first = 0;
    int64_t last = 0;
    if (!TryStrToInt64(FirstText, first))
        first = 0;
    if (!TryStrToInt64(LastText, last))
        last = -1;
    return last >= first;
}

TFormKestrelSettings::TFormKestrelSettings(TComponent* AOwner) : TFormFarCardsSettings(AOwner) {
    SetCaption("Интеграция с Kestrel");

    LabelActionChargeCode = CreateComponent<TLabel>("LabelActionChargeCode");
    LabelInterfaceCode = CreateComponent<TLabel>("LabelInterfaceCode");
    LabelBonusChargeCode = CreateComponent<TLabel>("LabelBonusChargeCode");
    LabelClearingCardCode = CreateComponent<TLabel>("LabelClearingCardCode");
    LabelCleanOldOrders = CreateComponent<TLabel>("LabelCleanOldOrders");
    EditActionChargeCode = CreateComponent<TEdit>("EditActionChargeCode");
    EditInterfaceCode = CreateComponent<TEdit>("EditInterfaceCode");
    EditBonusChargeCode = CreateComponent<TEdit>("EditBonusChargeCode");
    CheckBoxSelectBonusAmount = CreateComponent<TCheckBox>("CheckBoxSelectBonusAmount");
    CheckBoxDishDiscounts = CreateComponent<TCheckBox>("CheckBoxDishDiscounts");
    EditClearingCardCode = CreateComponent<TEdit>("EditClearingCardCode");
    CheckBoxCleanOldOrders = CreateComponent<TCheckBox>("CheckBoxCleanOldOrders");
    EditCleanOldOrders = CreateComponent<TEdit>("EditCleanOldOrders");
    LabelEndpointId = CreateComponent<TLabel>("LabelEndpointId");
    Label2 = CreateComponent<TLabel>("Label2");
    LabelPointOfContact = CreateComponent<TLabel>("LabelPointOfContact");
    Label4 = CreateComponent<TLabel>("Label4");
    LabelProductId = CreateComponent<TLabel>("LabelProductId");
    Label1 = CreateComponent<TLabel>("Label1");
    CheckBoxUseProxy = CreateComponent<TCheckBox>("CheckBoxUseProxy");
    PanelProxy = CreateComponent<TPanel>("PanelProxy");
    LabelProxyPort = CreateComponent<TLabel>("LabelProxyPort");
    LabelProxyAddress = CreateComponent<TLabel>("LabelProxyAddress");
    EditProxyAddress = CreateComponent<TEdit>("EditProxyAddress");
    EditProxyPort = CreateComponent<TEdit>("EditProxyPort");
    EditEndpointId = CreateComponent<TEdit>("EditEndpointId");
    EditPointOfContact = CreateComponent<TEdit>("EditPointOfContact");
    EditProductId = CreateComponent<TEdit>("EditProductId");
    GroupBoxPrefixes = CreateComponent<TGroupBox>("GroupBoxPrefixes");
    LabelKRIDPrefix = CreateComponent<TLabel>("LabelKRIDPrefix");
    LabelCardStart = CreateComponent<TLabel>("LabelCardStart");
    LabelFOPrefix = CreateComponent<TLabel>("LabelFOPrefix");
    LabelCardEnd = CreateComponent<TLabel>("LabelCardEnd");
    EditKRIDPrefix = CreateComponent<TEdit>("EditKRIDPrefix");
    EditCardEnd = CreateComponent<TEdit>("EditCardEnd");
    EditFOPrefix = CreateComponent<TEdit>("EditFOPrefix");
    EditCardStart = CreateComponent<TEdit>("EditCardStart");

    // The inherited containers leave the stack while they take their new design bounds and the new
    // box joins them; stacked again in the order of their design tops, they keep that order.
    for (TControl* container : {static_cast<TControl*>(GroupBoxAPI), static_cast<TControl*>(GroupBoxRKeeper),
                                static_cast<TControl*>(GroupBoxLog), static_cast<TControl*>(PanelExtraButtons)})
        container->SetAlign(alNone);

    // The connection to the service.
    GroupBoxAPI->SetBounds(3, 3, 620, 262);
    EditAPIURL->SetWidth(497);
    PlaceControl(LabelEndpointId, GroupBoxAPI, 16, 92, 65, LabelHeight);
    LabelEndpointId->SetCaption("Endpoint ID");
    PlaceControl(EditEndpointId, GroupBoxAPI, 101, 89, 308, EditHeight);
    PlaceControl(Label2, GroupBoxAPI, 418, 92, 132, LabelHeight);
    Label2->SetCaption("( ID проекта Kestrel )");
    PlaceControl(LabelPointOfContact, GroupBoxAPI, 16, 126, 77, LabelHeight);
    LabelPointOfContact->SetCaption("ID ресторана");
    PlaceControl(EditPointOfContact, GroupBoxAPI, 101, 123, 308, EditHeight);
    PlaceControl(Label4, GroupBoxAPI, 418, 126, 153, LabelHeight);
    Label4->SetCaption("( Kestrel pointOfContact )");
    PlaceControl(LabelProductId, GroupBoxAPI, 16, 160, 73, LabelHeight);
    LabelProductId->SetCaption("Имя Id блюд");
    PlaceControl(EditProductId, GroupBoxAPI, 101, 157, 308, EditHeight);
    PlaceControl(Label1, GroupBoxAPI, 418, 160, 161, LabelHeight);
    Label1->SetCaption("( Для раздела product/ids )");
    PlaceControl(CheckBoxUseProxy, GroupBoxAPI, 101, 194, 308, CheckBoxHeight);
    CheckBoxUseProxy->SetCaption("Подключаться через HTTPS прокси");
    PlaceControl(PanelProxy, GroupBoxAPI, 2, 219, 629, ProxyRowHeight);
    PanelProxy->SetBevelOuter(bvNone);
    PanelProxy->SetCaption("");
    PlaceControl(LabelProxyAddress, PanelProxy, 14, 9, 79, LabelHeight);
    LabelProxyAddress->SetCaption("Адрес прокси");
    PlaceControl(EditProxyAddress, PanelProxy, 99, 6, 138, EditHeight);
    PlaceControl(LabelProxyPort, PanelProxy, 247, 9, 72, LabelHeight);
    LabelProxyPort->SetCaption("Порт прокси");
    PlaceControl(EditProxyPort, PanelProxy, 325, 6, 82, EditHeight);
    EditProxyAddress->SetTabOrder(0);
    EditProxyPort->SetTabOrder(1);
    EditAPIURL->SetTabOrder(0);
    EditSecretKey->SetTabOrder(1);
    EditEndpointId->SetTabOrder(2);
    EditPointOfContact->SetTabOrder(3);
    CheckBoxUseProxy->SetTabOrder(4);
    PanelProxy->SetTabOrder(5);
    EditProductId->SetTabOrder(6);

    // RKeeper codes and the clean-up of old orders.
    GroupBoxRKeeper->SetBounds(3, 271, 620, 260);
    LabelGuestChargeCode->SetWidth(140);
    LabelGuestChargeCode->SetCaption("Код скидки для бонусов");
    // Not bound (labels never are): the caption that RadioGroupWorkModeClick puts in place.
    LabelGuestChargeCode->SetHint("Код скидки для авторизации карты");
    PlaceControl(LabelBonusChargeCode, GroupBoxRKeeper, 16, 58, 140, LabelHeight);
    LabelBonusChargeCode->SetCaption("Код скидки для бонусов");
    LabelBonusChargeCode->SetVisible(false);
    PlaceControl(EditBonusChargeCode, GroupBoxRKeeper, 327, 55, 82, EditHeight);
    EditBonusChargeCode->SetVisible(false);
    PlaceControl(LabelActionChargeCode, GroupBoxRKeeper, 16, 92, 127, LabelHeight);
    LabelActionChargeCode->SetCaption("Код скидки для акций");
    PlaceControl(EditActionChargeCode, GroupBoxRKeeper, 327, 89, 82, EditHeight);
    PlaceControl(LabelInterfaceCode, GroupBoxRKeeper, 16, 126, 96, LabelHeight);
    LabelInterfaceCode->SetCaption("Код интерфейса");
    PlaceControl(EditInterfaceCode, GroupBoxRKeeper, 327, 123, 82, EditHeight);
    PlaceControl(CheckBoxSelectBonusAmount, GroupBoxRKeeper, 16, 160, 267, CheckBoxHeight);
    CheckBoxSelectBonusAmount->SetCaption("Выбрать сумму бонусов к списанию");
    PlaceControl(CheckBoxDishDiscounts, GroupBoxRKeeper, 327, 160, 267, CheckBoxHeight);
    CheckBoxDishDiscounts->SetCaption("Использовать скидки на блюдо");
    PlaceControl(LabelClearingCardCode, GroupBoxRKeeper, 16, 190, 261, LabelHeight);
    LabelClearingCardCode->SetCaption("Код карты для удаления рассчета из заказа");
    PlaceControl(EditClearingCardCode, GroupBoxRKeeper, 327, 187, 192, EditHeight);
    PlaceControl(CheckBoxCleanOldOrders, GroupBoxRKeeper, 16, 224, 305, CheckBoxHeight);
    CheckBoxCleanOldOrders->SetCaption("Автоматически удалять старые расчеты через");
    PlaceControl(EditCleanOldOrders, GroupBoxRKeeper, 327, 221, 82, EditHeight);
    PlaceControl(LabelCleanOldOrders, GroupBoxRKeeper, 418, 224, 34, LabelHeight);
    LabelCleanOldOrders->SetCaption("часов");
    EditGuestChargeCode->SetTabOrder(0);
    EditGuestBonusTypeCode->SetTabOrder(1);
    EditBonusChargeCode->SetTabOrder(2);
    EditActionChargeCode->SetTabOrder(3);
    EditInterfaceCode->SetTabOrder(4);
    CheckBoxSelectBonusAmount->SetTabOrder(5);
    CheckBoxDishDiscounts->SetTabOrder(6);
    EditClearingCardCode->SetTabOrder(7);
    CheckBoxCleanOldOrders->SetTabOrder(8);
    EditCleanOldOrders->SetTabOrder(9);

    // Card range and identifier prefixes.
    PlaceControl(GroupBoxPrefixes, this, 3, 537, 620, 126);
    GroupBoxPrefixes->SetCaption("Диапазоны и префиксы");
    GroupBoxPrefixes->SetMargins(3, 3, 3, 3);
    GroupBoxPrefixes->SetAlignWithMargins(true);
    PlaceControl(LabelKRIDPrefix, GroupBoxPrefixes, 16, 24, 213, LabelHeight);
    LabelKRIDPrefix->SetCaption("Префикс для ввода kestrelId гостя");
    PlaceControl(EditKRIDPrefix, GroupBoxPrefixes, 369, 21, 150, EditHeight);
    PlaceControl(LabelCardStart, GroupBoxPrefixes, 16, 58, 158, LabelHeight);
    LabelCardStart->SetCaption("Диапазон номеров карт от");
    PlaceControl(EditCardStart, GroupBoxPrefixes, 183, 55, 150, EditHeight);
    PlaceControl(LabelCardEnd, GroupBoxPrefixes, 346, 58, 14, LabelHeight);
    LabelCardEnd->SetCaption("до");
    PlaceControl(EditCardEnd, GroupBoxPrefixes, 369, 55, 150, EditHeight);
    PlaceControl(LabelFOPrefix, GroupBoxPrefixes, 16, 92, 342, LabelHeight);
    LabelFOPrefix->SetCaption("Префикс для передачи kestrelId заказа от Fast Operator");
    PlaceControl(EditFOPrefix, GroupBoxPrefixes, 369, 89, 150, EditHeight);
    EditKRIDPrefix->SetTabOrder(0);
    EditCardStart->SetTabOrder(1);
    EditCardEnd->SetTabOrder(2);
    EditFOPrefix->SetTabOrder(3);

    // Logging and the button row.
    GroupBoxLog->SetMargins(3, 3, 3, 3);
    GroupBoxLog->SetAlignWithMargins(true);
    GroupBoxLog->SetBounds(3, 669, 620, 180);
    RadioGroupLogVerbosity->SetWidth(577);
    PanelExtraButtons->SetBounds(0, 852, 626, 52);
    ButtonNewValue->SetLeft(493);

    for (TControl* container : {static_cast<TControl*>(GroupBoxAPI), static_cast<TControl*>(GroupBoxRKeeper),
                                static_cast<TControl*>(GroupBoxPrefixes), static_cast<TControl*>(GroupBoxLog),
                                static_cast<TControl*>(PanelExtraButtons)})
        container->SetAlign(alTop);
    GroupBoxAPI->SetTabOrder(0);
    GroupBoxRKeeper->SetTabOrder(1);
    GroupBoxLog->SetTabOrder(2);
    PanelExtraButtons->SetTabOrder(3);
    GroupBoxPrefixes->SetTabOrder(4);

    // Design values; the fill on loading and the defaults replace them.
    EditEndpointId->SetText("demo-test-1C-shop");
    EditProductId->SetText("rkeeper");
    CheckBoxSelectBonusAmount->SetChecked(true);
    CheckBoxDishDiscounts->SetChecked(true);

    // Bindings and events.
    const auto change = [this](TObject* Sender) { CommonControlChange(Sender); };
    const auto digitsOnly = [this](TObject* Sender, char& Key) { DigitsOnlyKeyPress(Sender, Key); };
    struct TEditBinding {
        TEdit* Edit;
        const char* Hint;
        int Tag;
        bool DigitsOnly;
    };
    const TEditBinding edits[] = {
        {EditEndpointId, "EndpointId", 0, false},
        {EditPointOfContact, "PointOfContact", 0, false},
        {EditProductId, "ProductId", 0, false},
        {EditProxyAddress, "ProxyAddress", 0, false},
        {EditProxyPort, "ProxyPort", 1, true},
        {EditBonusChargeCode, "BonusSumDiscountCode", 1, true},
        {EditActionChargeCode, "ActionDiscountCode", 1, true},
        {EditInterfaceCode, "InterfaceCode", 1, true},
        {EditClearingCardCode, "ClearingCardCode", 3, true},
        {EditCleanOldOrders, "CleanOldOrdersDelta", 1, true},
        {EditKRIDPrefix, "GuestIdPrefix", 0, true},
        {EditFOPrefix, "FOOrderPrefix", 3, false},
        {EditCardStart, "FirstCardNumber", 3, true},
        {EditCardEnd, "LastCardNumber", 3, true},
    };
    for (const TEditBinding& binding : edits) {
        binding.Edit->SetHint(binding.Hint);
        binding.Edit->SetTag(binding.Tag);
        binding.Edit->OnChange = change;
        if (binding.DigitsOnly)
            binding.Edit->OnKeyPress = digitsOnly;
    }
    EditFOPrefix->OnKeyPress = [this](TObject* Sender, char& Key) { EditFOPrefixKeyPress(Sender, Key); };

    CheckBoxUseProxy->SetHint("UseProxy");
    CheckBoxUseProxy->OnClick = [this](TObject* Sender) { CheckBoxUseProxyClick(Sender); };
    CheckBoxSelectBonusAmount->SetHint("EnterBonusSum");
    CheckBoxSelectBonusAmount->OnClick = change;
    CheckBoxDishDiscounts->SetHint("DishDiscounts");
    CheckBoxDishDiscounts->OnClick = change;
    CheckBoxCleanOldOrders->SetHint("CleanOldOrders");
    CheckBoxCleanOldOrders->OnClick = change;
}

void TFormKestrelSettings::RadioGroupWorkModeClick(TObject* /*Sender*/) {
    EditBonusChargeCode->SetVisible(true);
    LabelBonusChargeCode->SetVisible(true);
    EditGuestBonusTypeCode->SetVisible(false);
    LabelGuestBonusTypeCode->SetVisible(false);
    LabelGuestChargeCode->SetCaption(LabelGuestChargeCode->Hint());
}

void TFormKestrelSettings::CheckBoxUseProxyClick(TObject* Sender) {
    const bool useProxy = CheckBoxUseProxy->Checked();
    PanelProxy->SetVisible(useProxy);
    GroupBoxAPI->SetHeight(PanelProxy->Top() + LabelProxyAddress->Top() + (useProxy ? ProxyRowHeight : 0));
    EditProxyAddress->SetEnabled(useProxy);
    EditProxyPort->SetEnabled(useProxy);
    CommonControlChange(Sender);
}

void TFormKestrelSettings::EditFOPrefixKeyPress(TObject* /*Sender*/, char& Key) {
    // The key is a code-page byte: compare it unsigned, so that letters above 127 are not taken
    // for control characters.
    const auto code = static_cast<unsigned char>(Key);
    const bool accepted = code < 32 || code == '$' || (code >= '0' && code <= '9') || (code >= 'A' && code <= 'F');
    if (!accepted)
        Key = 0;
}

void TFormKestrelSettings::SetupControls() {
    TFormFarCardsSettings::SetupControls();
    RadioGroupWorkModeClick(this);
}

void TFormKestrelSettings::LoadControls() {
    TFormFarCardsSettings::LoadControls();
    CheckBoxUseProxyClick(CheckBoxUseProxy);
    SetDefaultChecked(CheckBoxLogFile, true);
    SetDefaultItemIndex(RadioGroupLogVerbosity, 1);
    SetDefaultChecked(CheckBoxSelectBonusAmount, true);
    SetDefaultChecked(CheckBoxDishDiscounts, true);
    SetDefaultText(EditKRIDPrefix, "0000");
    SetDefaultText(EditFOPrefix, "$5000000000000000");
    SetDefaultText(EditProductId, "rkeeper");
}

bool TFormKestrelSettings::ValidateControls() {
    if (!TFormFarCardsSettings::ValidateControls())
        return false;
    if (IsValidCardRange(EditCardStart->Text(), EditCardEnd->Text()))
        return true;
    EditCardStart->SetFocus();
    MessageDlg("Неверный диапазон номеров карт", mtError, {mbOK});
    return false;
}

TSettingsHelperClass TFormKestrelSettings::GetSettingsHelperClass() {
    return SettingsHelperClass<TKestrelSettingsHelper>();
}
