#include "forms/FarCardsSettings.h"

// Bytes spelled out so that no editor or code page can change which letters are Latin.
const char* const ChangePasswordCaption = "C"
                                          "\xD0\xBC" // м
                                          "e"
                                          "\xD0\xBD\xD0\xB8\xD1\x82\xD1\x8C" // нить
                                          " "
                                          "\xD0\xBF" // п
                                          "apo"
                                          "\xD0\xBB\xD1\x8C"; // ль

namespace {

// Heights of the standard controls at the form's font.
constexpr int LabelHeight = 16;
constexpr int EditHeight = 24;
constexpr int CheckBoxHeight = 17;

} // namespace

void TFormFarCardsSettings::PlaceControl(TControl* Control, TWinControl* Parent, int Left, int Top, int Width,
                                         int Height) {
    Control->SetParent(Parent);
    Control->SetBounds(Left, Top, Width, Height);
}

TFormFarCardsSettings::TFormFarCardsSettings(TComponent* AOwner) : TFormSettingsBaseNoService(AOwner) {
    SetCaption("Интеграция с FarCards");
    SetAutoScroll(true);
    SetIcon("krsettings");

    GroupBoxRKeeper = CreateComponent<TGroupBox>("GroupBoxRKeeper");
    LabelGuestChargeCode = CreateComponent<TLabel>("LabelGuestChargeCode");
    LabelGuestBonusTypeCode = CreateComponent<TLabel>("LabelGuestBonusTypeCode");
    EditGuestChargeCode = CreateComponent<TEdit>("EditGuestChargeCode");
    EditGuestBonusTypeCode = CreateComponent<TEdit>("EditGuestBonusTypeCode");
    PanelExtraButtons = CreateComponent<TPanel>("PanelExtraButtons");
    ButtonNewValue = CreateComponent<TButton>("ButtonNewValue");
    GroupBoxAPI = CreateComponent<TGroupBox>("GroupBoxAPI");
    LabelAPIURL = CreateComponent<TLabel>("LabelAPIURL");
    LabelSecretKey = CreateComponent<TLabel>("LabelSecretKey");
    EditAPIURL = CreateComponent<TEdit>("EditAPIURL");
    EditSecretKey = CreateComponent<TEdit>("EditSecretKey");
    GroupBoxLog = CreateComponent<TGroupBox>("GroupBoxLog");
    CheckBoxLogFile = CreateComponent<TCheckBox>("CheckBoxLogFile");
    RadioGroupLogVerbosity = CreateComponent<TRadioGroup>("RadioGroupLogVerbosity");
    CheckBoxHttpLogFile = CreateComponent<TCheckBox>("CheckBoxHttpLogFile");

    // Each container gets its design bounds before its children, and is aligned only after them, so
    // that the anchored children measure their distances from the design width.
    PlaceControl(GroupBoxAPI, this, 3, 3, 633, 94);
    GroupBoxAPI->SetCaption("Подключение к API и его настройки");
    GroupBoxAPI->SetMargins(3, 3, 3, 3);
    GroupBoxAPI->SetAlignWithMargins(true);
    PlaceControl(LabelAPIURL, GroupBoxAPI, 16, 24, 45, LabelHeight);
    LabelAPIURL->SetCaption("URL API");
    PlaceControl(EditAPIURL, GroupBoxAPI, 101, 21, 510, EditHeight);
    EditAPIURL->SetAnchors(akLeft | akTop | akRight);
    PlaceControl(LabelSecretKey, GroupBoxAPI, 16, 58, 54, LabelHeight);
    LabelSecretKey->SetCaption("Ключ API");
    PlaceControl(EditSecretKey, GroupBoxAPI, 101, 55, 308, EditHeight);
    EditAPIURL->SetTabOrder(0);
    EditSecretKey->SetTabOrder(1);
    GroupBoxAPI->SetAlign(alTop);

    PlaceControl(GroupBoxRKeeper, this, 3, 103, 633, 94);
    GroupBoxRKeeper->SetCaption("Настройки RKeeper");
    GroupBoxRKeeper->SetMargins(3, 3, 3, 3);
    GroupBoxRKeeper->SetAlignWithMargins(true);
    PlaceControl(LabelGuestChargeCode, GroupBoxRKeeper, 16, 24, 64, LabelHeight);
    LabelGuestChargeCode->SetCaption("Код скидки");
    PlaceControl(EditGuestChargeCode, GroupBoxRKeeper, 327, 21, 82, EditHeight);
    PlaceControl(LabelGuestBonusTypeCode, GroupBoxRKeeper, 16, 58, 184, LabelHeight);
    LabelGuestBonusTypeCode->SetCaption("Код типа бонуса по умолчанию");
    PlaceControl(EditGuestBonusTypeCode, GroupBoxRKeeper, 327, 55, 82, EditHeight);
    EditGuestChargeCode->SetTabOrder(0);
    EditGuestBonusTypeCode->SetTabOrder(1);
    GroupBoxRKeeper->SetAlign(alTop);

    PlaceControl(GroupBoxLog, this, 0, 200, 639, 180);
    GroupBoxLog->SetCaption("Ведение лога");
    PlaceControl(CheckBoxLogFile, GroupBoxLog, 17, 24, 216, CheckBoxHeight);
    CheckBoxLogFile->SetCaption("Записывать лог работы в файл");
    PlaceControl(RadioGroupLogVerbosity, GroupBoxLog, 16, 55, 596, 70);
    RadioGroupLogVerbosity->SetCaption("Насколько подробным должен быть лог");
    RadioGroupLogVerbosity->SetAnchors(akLeft | akTop | akRight);
    RadioGroupLogVerbosity->SetItems(
        {"Записывать в лог только ошибки", "Записывать в лог все запросы и ответы, включая XML и JSON"});
    PlaceControl(CheckBoxHttpLogFile, GroupBoxLog, 17, 142, 320, CheckBoxHeight);
    CheckBoxHttpLogFile->SetCaption("Записывать весь http трафик в отдельный файл");
    CheckBoxLogFile->SetTabOrder(0);
    RadioGroupLogVerbosity->SetTabOrder(1);
    CheckBoxHttpLogFile->SetTabOrder(2);
    GroupBoxLog->SetAlign(alTop);

    PlaceControl(PanelExtraButtons, this, 0, 380, 639, 52);
    PanelExtraButtons->SetBevelOuter(bvNone);
    PanelExtraButtons->SetCaption("");
    PlaceControl(ButtonNewValue, PanelExtraButtons, 506, 6, 116, 25);
    ButtonNewValue->SetCaption(ChangePasswordCaption);
    ButtonNewValue->SetAnchors(akTop | akRight);
    ButtonNewValue->SetTabOrder(0);
    PanelExtraButtons->SetAlign(alTop);

    GroupBoxAPI->SetTabOrder(0);
    GroupBoxRKeeper->SetTabOrder(1);
    GroupBoxLog->SetTabOrder(2);
    PanelExtraButtons->SetTabOrder(3);

    // Design values; the fill on loading replaces every one of them.
    EditAPIURL->SetText("https://api.kestrel.example/v3/operations/sync");
    EditSecretKey->SetText("Hq7TzLmP2vRc9XbN4sKd");
    RadioGroupLogVerbosity->SetItemIndex(0);

    // Bindings and events, wired after the design values so that setting those reports no change.
    const auto change = [this](TObject* Sender) { CommonControlChange(Sender); };
    const auto digitsOnly = [this](TObject* Sender, char& Key) { DigitsOnlyKeyPress(Sender, Key); };
    EditAPIURL->SetHint("APIURL");
    EditAPIURL->SetTag(0);
    EditAPIURL->OnChange = change;
    EditSecretKey->SetHint("APIKey");
    EditSecretKey->SetTag(0);
    EditSecretKey->OnChange = change;
    EditGuestChargeCode->SetHint("BonusDiscountCode");
    EditGuestChargeCode->SetTag(1);
    EditGuestChargeCode->OnChange = change;
    EditGuestChargeCode->OnKeyPress = digitsOnly;
    EditGuestBonusTypeCode->SetHint("BonusTypeCode");
    EditGuestBonusTypeCode->SetTag(1);
    EditGuestBonusTypeCode->OnChange = change;
    EditGuestBonusTypeCode->OnKeyPress = digitsOnly;
    CheckBoxLogFile->SetHint("WriteLog");
    CheckBoxLogFile->OnClick = [this](TObject* Sender) { CheckBoxLogFileClick(Sender); };
    RadioGroupLogVerbosity->SetHint("LogVerbosity");
    RadioGroupLogVerbosity->OnClick = change;
    CheckBoxHttpLogFile->SetHint("WriteHTTPLog");
    CheckBoxHttpLogFile->OnClick = change;
    ButtonNewValue->OnClick = [this](TObject* Sender) { ButtonNewValueClick(Sender); };

    SetActiveControl(EditAPIURL);
}

void TFormFarCardsSettings::CheckBoxLogFileClick(TObject* Sender) {
    const bool logging = CheckBoxLogFile->Checked();
    RadioGroupLogVerbosity->SetEnabled(logging);
    CheckBoxHttpLogFile->SetEnabled(logging);
    CommonControlChange(Sender);
}

bool TFormFarCardsSettings::ValueAbsent(const TControl* Control) const {
    return !FParams || !FParams->ValueExists(Control->Hint());
}

void TFormFarCardsSettings::SetDefaultText(TEdit* Edit, const std::string& Text) {
    if (ValueAbsent(Edit))
        Edit->SetText(Text);
}

void TFormFarCardsSettings::SetDefaultChecked(TCheckBox* CheckBox, bool Checked) {
    if (!ValueAbsent(CheckBox))
        return;
    CheckBox->SetChecked(Checked);
    if (CheckBox->OnClick)
        CheckBox->OnClick(CheckBox);
}

void TFormFarCardsSettings::SetDefaultItemIndex(TRadioGroup* RadioGroup, int32_t ItemIndex) {
    if (!ValueAbsent(RadioGroup))
        return;
    RadioGroup->SetItemIndex(ItemIndex);
    if (RadioGroup->OnClick)
        RadioGroup->OnClick(RadioGroup);
}
