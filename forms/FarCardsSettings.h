// Settings window for what every FarCards card-interface integration needs: the connection to the
// service's API, the RKeeper discount codes and the plug-in's logging. Never shown on its own: the
// loyalty-service form derives from it, inherits every control and changes some of them.
//
// The controls are bound to root values of the settings tree by their Hint and Tag (see the base
// form). They are created in a fixed order, which the binding walks follow, so it decides which
// fault validation reports first.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "forms/Relayer2SettingsNoServiceBase.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"

// The caption of the change-password button. Five of its letters (the first C and the e, a, p, o)
// are Latin look-alikes, as the plug-in's other settings editors have always shown it.
extern const char* const ChangePasswordCaption;

struct TLayoutRow;

// The designed layout of the card-interface form, one row per control in creation order.
std::span<const TLayoutRow> FarCardsLayout();

class TFormFarCardsSettings : public TFormSettingsBaseNoService {
public:
    explicit TFormFarCardsSettings(TComponent* AOwner);

    // Components in creation order.
    TGroupBox* GroupBoxRKeeper;
    TLabel* LabelGuestChargeCode;
    TLabel* LabelGuestBonusTypeCode;
    TEdit* EditGuestChargeCode;
    TEdit* EditGuestBonusTypeCode;
    TPanel* PanelExtraButtons;
    TButton* ButtonNewValue;
    TGroupBox* GroupBoxAPI;
    TLabel* LabelAPIURL;
    TLabel* LabelSecretKey;
    TEdit* EditAPIURL;
    TEdit* EditSecretKey;
    TGroupBox* GroupBoxLog;
    TCheckBox* CheckBoxLogFile;
    TRadioGroup* RadioGroupLogVerbosity;
    TCheckBox* CheckBoxHttpLogFile;

    // The log options depend on logging being on at all.
    void CheckBoxLogFileClick(TObject* Sender);

protected:
    // Defaults for parameters absent from the tree; meant for a LoadControls override, after the
    // inherited fill. A value that exists keeps the control as loaded, whatever it holds.
    void SetDefaultText(TEdit* Edit, const std::string& Text);
    // The box's OnClick runs afterwards, so dependent controls follow the default.
    void SetDefaultChecked(TCheckBox* CheckBox, bool Checked);
    // The group's OnClick runs afterwards.
    void SetDefaultItemIndex(TRadioGroup* RadioGroup, int32_t ItemIndex);

private:
    // True when the tree has no value at the control's Hint.
    bool ValueAbsent(const TControl* Control) const;
};
