/*
 * Settings form for the FarCards integration. The Layout table describes each control: class,
 * parent, bounds, caption, tab order, alignment. The constructor builds the controls from it, then
 * fetches each one by name into the form's fields. Each input control's Hint is the name of its
 * value in FParams. The SetDefault methods use that name to apply a default only when FParams
 * lacks the value. Change events are attached after the design values, and every one leads to
 * CommonControlChange.
 */
#include "forms/FarCardsSettings.h"

#include "forms/FormLayout.h"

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

using enum TControlClass;
// Anchored on three sides, a control stretches with the form's width.
constexpr TAnchors LeftTopRight = akLeft | akTop | akRight;

// Labels are 16 high, edits 24, check boxes 17.
// clang-format off
const TLayoutRow Layout[] = {
    {.Name = "GroupBoxRKeeper",         .Class = GroupBox,   .Bounds = {3, 103, 633, 94},  .Caption = "Настройки RKeeper", .TabOrder = 1, .Margins = 3, .Align = alTop},
    {.Name = "LabelGuestChargeCode",    .Class = Label,      .Parent = "GroupBoxRKeeper", .Bounds = {16, 24, 64, 16},  .Caption = "Код скидки"},
    {.Name = "LabelGuestBonusTypeCode", .Class = Label,      .Parent = "GroupBoxRKeeper", .Bounds = {16, 58, 184, 16}, .Caption = "Код типа бонуса по умолчанию"},
    {.Name = "EditGuestChargeCode",     .Class = Edit,       .Parent = "GroupBoxRKeeper", .Bounds = {327, 21, 82, 24}, .TabOrder = 0, .Hint = "BonusDiscountCode", .Tag = 1},
    {.Name = "EditGuestBonusTypeCode",  .Class = Edit,       .Parent = "GroupBoxRKeeper", .Bounds = {327, 55, 82, 24}, .TabOrder = 1, .Hint = "BonusTypeCode", .Tag = 1},
    {.Name = "PanelExtraButtons",       .Class = Panel,      .Bounds = {0, 380, 639, 52},  .Caption = "", .TabOrder = 3, .Align = alTop},
    {.Name = "ButtonNewValue",          .Class = Button,     .Parent = "PanelExtraButtons", .Bounds = {506, 6, 116, 25}, .Caption = ChangePasswordCaption, .TabOrder = 0, .Anchors = akTop | akRight},
    {.Name = "GroupBoxAPI",             .Class = GroupBox,   .Bounds = {3, 3, 633, 94},    .Caption = "Подключение к API и его настройки", .TabOrder = 0, .Margins = 3, .Align = alTop},
    {.Name = "LabelAPIURL",             .Class = Label,      .Parent = "GroupBoxAPI", .Bounds = {16, 24, 45, 16},   .Caption = "URL API"},
    {.Name = "LabelSecretKey",          .Class = Label,      .Parent = "GroupBoxAPI", .Bounds = {16, 58, 54, 16},   .Caption = "Ключ API"},
    {.Name = "EditAPIURL",              .Class = Edit,       .Parent = "GroupBoxAPI", .Bounds = {101, 21, 510, 24}, .TabOrder = 0, .Hint = "APIURL", .Anchors = LeftTopRight},
    {.Name = "EditSecretKey",           .Class = Edit,       .Parent = "GroupBoxAPI", .Bounds = {101, 55, 308, 24}, .TabOrder = 1, .Hint = "APIKey"},
    {.Name = "GroupBoxLog",             .Class = GroupBox,   .Bounds = {0, 200, 639, 180}, .Caption = "Ведение лога", .TabOrder = 2, .Align = alTop},
    {.Name = "CheckBoxLogFile",         .Class = CheckBox,   .Parent = "GroupBoxLog", .Bounds = {17, 24, 216, 17},  .Caption = "Записывать лог работы в файл", .TabOrder = 0, .Hint = "WriteLog"},
    {.Name = "RadioGroupLogVerbosity",  .Class = RadioGroup, .Parent = "GroupBoxLog", .Bounds = {16, 55, 596, 70},  .Caption = "Насколько подробным должен быть лог", .TabOrder = 1, .Hint = "LogVerbosity", .Anchors = LeftTopRight},
    {.Name = "CheckBoxHttpLogFile",     .Class = CheckBox,   .Parent = "GroupBoxLog", .Bounds = {17, 142, 320, 17}, .Caption = "Записывать весь http трафик в отдельный файл", .TabOrder = 2, .Hint = "WriteHTTPLog"},
};
// clang-format on

} // namespace

// The Name fields here are the keys that the constructor's LayoutControl lookups use.
std::span<const TLayoutRow> FarCardsLayout() {
    return Layout;
}

TFormFarCardsSettings::TFormFarCardsSettings(TComponent* AOwner) : TFormSettingsBaseNoService(AOwner) {
    SetCaption("Интеграция с FarCards");
    SetAutoScroll(true);
    SetIcon("krsettings");

    // BuildLayout must run first: the lookups below find controls that it created from the table.
    BuildLayout(this, FarCardsLayout());
    GroupBoxRKeeper = LayoutControl<TGroupBox>(this, "GroupBoxRKeeper");
    LabelGuestChargeCode = LayoutControl<TLabel>(this, "LabelGuestChargeCode");
    LabelGuestBonusTypeCode = LayoutControl<TLabel>(this, "LabelGuestBonusTypeCode");
    EditGuestChargeCode = LayoutControl<TEdit>(this, "EditGuestChargeCode");
    EditGuestBonusTypeCode = LayoutControl<TEdit>(this, "EditGuestBonusTypeCode");
    PanelExtraButtons = LayoutControl<TPanel>(this, "PanelExtraButtons");
    ButtonNewValue = LayoutControl<TButton>(this, "ButtonNewValue");
    GroupBoxAPI = LayoutControl<TGroupBox>(this, "GroupBoxAPI");
    LabelAPIURL = LayoutControl<TLabel>(this, "LabelAPIURL");
    LabelSecretKey = LayoutControl<TLabel>(this, "LabelSecretKey");
    EditAPIURL = LayoutControl<TEdit>(this, "EditAPIURL");
    EditSecretKey = LayoutControl<TEdit>(this, "EditSecretKey");
    GroupBoxLog = LayoutControl<TGroupBox>(this, "GroupBoxLog");
    CheckBoxLogFile = LayoutControl<TCheckBox>(this, "CheckBoxLogFile");
    RadioGroupLogVerbosity = LayoutControl<TRadioGroup>(this, "RadioGroupLogVerbosity");
    CheckBoxHttpLogFile = LayoutControl<TCheckBox>(this, "CheckBoxHttpLogFile");

    PanelExtraButtons->SetBevelOuter(bvNone);
    // Item order sets ItemIndex: 0 logs only errors, and 1 logs every request and reply.
    RadioGroupLogVerbosity->SetItems(
        {"Записывать в лог только ошибки", "Записывать в лог все запросы и ответы, включая XML и JSON"});

    // Design values; the fill on loading replaces every one of them.
    EditAPIURL->SetText("https://api.kestrel.example/v3/operations/sync");
    EditSecretKey->SetText("Hq9StSgP7xGm7SwJ5iXk");
    // Index 0 selects the errors-only item.
    RadioGroupLogVerbosity->SetItemIndex(0);

    // Events, wired after the design values so that setting those reports no change.
    const auto change = [this](TObject* Sender) { CommonControlChange(Sender); };
    // The two RKeeper code edits take only digits and also report changes.
    const auto digitsOnly = [this](TObject* Sender, char& Key) { DigitsOnlyKeyPress(Sender, Key); };
    EditAPIURL->OnChange = change;
    EditSecretKey->OnChange = change;
    EditGuestChargeCode->OnChange = change;
    EditGuestChargeCode->OnKeyPress = digitsOnly;
    EditGuestBonusTypeCode->OnChange = change;
    EditGuestBonusTypeCode->OnKeyPress = digitsOnly;
    // The log check box has its own handler, which enables or disables the two log detail controls
    // before reporting the change.
    CheckBoxLogFile->OnClick = [this](TObject* Sender) { CheckBoxLogFileClick(Sender); };
    RadioGroupLogVerbosity->OnClick = change;
    CheckBoxHttpLogFile->OnClick = change;
    ButtonNewValue->OnClick = [this](TObject* Sender) { ButtonNewValueClick(Sender); };

    // Focus starts on the API URL edit.
    SetActiveControl(EditAPIURL);
}

// Unchecking disables both the verbosity choice and the HTTP log box, because they only matter
// when a log file is written.
void TFormFarCardsSettings::CheckBoxLogFileClick(TObject* Sender) {
    const bool logging = CheckBoxLogFile->Checked();
    RadioGroupLogVerbosity->SetEnabled(logging);
    CheckBoxHttpLogFile->SetEnabled(logging);
    CommonControlChange(Sender);
}

// True when there are no parameters at all, so every default applies, or when FParams has no value
// named by the control's Hint.
bool TFormFarCardsSettings::ValueAbsent(const TControl* Control) const {
    return !FParams || !FParams->ValueExists(Control->Hint());
}

void TFormFarCardsSettings::SetDefaultText(TEdit* Edit, const std::string& Text) {
    if (ValueAbsent(Edit))
        Edit->SetText(Text);
}

// The handler is called explicitly, so for CheckBoxLogFile the log controls' enabled state matches
// the default and the change is reported.
void TFormFarCardsSettings::SetDefaultChecked(TCheckBox* CheckBox, bool Checked) {
    if (!ValueAbsent(CheckBox))
        return;
    CheckBox->SetChecked(Checked);
    if (CheckBox->OnClick)
        CheckBox->OnClick(CheckBox);
}

// RadioGroupLogVerbosity's OnClick is the common change handler, so applying a default marks the
// form as changed.
void TFormFarCardsSettings::SetDefaultItemIndex(TRadioGroup* RadioGroup, int32_t ItemIndex) {
    if (!ValueAbsent(RadioGroup))
        return;
    RadioGroup->SetItemIndex(ItemIndex);
    if (RadioGroup->OnClick)
        RadioGroup->OnClick(RadioGroup);
}
