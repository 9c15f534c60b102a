// The program's main window: settings of the plug-in that connects RKeeper, through the FarCards
// card interface, to the Kestrel customer-data service. Adds the service's connection settings, an
// optional HTTPS proxy, further RKeeper codes, the clean-up of old orders, the card number range
// and two identifier prefixes to the inherited card-interface form.
#pragma once

#include <span>
#include <string>

#include "forms/FarCardsSettings.h"

// True when LastText is a number not below FirstText, both read as signed 64-bit integers in the
// integer syntax of the bound edits; a first number that does not parse counts as 0, a last one as -1.
bool IsValidCardRange(const std::string& FirstText, const std::string& LastText);

// The designed layout of the main window: the inherited controls it changes, then its own.
std::span<const TLayoutRow> KestrelLayout();

class TFormKestrelSettings : public TFormFarCardsSettings {
public:
    explicit TFormKestrelSettings(TComponent* AOwner);

    // Components added to the inherited ones, in creation order.
    TLabel* LabelActionChargeCode;
    TLabel* LabelInterfaceCode;
    TLabel* LabelBonusChargeCode;
    TLabel* LabelClearingCardCode;
    TLabel* LabelCleanOldOrders;
    TEdit* EditActionChargeCode;
    TEdit* EditInterfaceCode;
    TEdit* EditBonusChargeCode;
    TCheckBox* CheckBoxSelectBonusAmount;
    TCheckBox* CheckBoxDishDiscounts;
    TEdit* EditClearingCardCode;
    TCheckBox* CheckBoxCleanOldOrders;
    TEdit* EditCleanOldOrders;
    TLabel* LabelEndpointId;
    TLabel* Label2;
    TLabel* LabelPointOfContact;
    TLabel* Label4;
    TLabel* LabelProductId;
    TLabel* Label1;
    TCheckBox* CheckBoxUseProxy;
    TPanel* PanelProxy;
    TLabel* LabelProxyPort;
    TLabel* LabelProxyAddress;
    TEdit* EditProxyAddress;
    TEdit* EditProxyPort;
    TEdit* EditEndpointId;
    TEdit* EditPointOfContact;
    TEdit* EditProductId;
    TGroupBox* GroupBoxPrefixes;
    TLabel* LabelKRIDPrefix;
    TLabel* LabelCardStart;
    TLabel* LabelFOPrefix;
    TLabel* LabelCardEnd;
    TEdit* EditKRIDPrefix;
    TEdit* EditCardEnd;
    TEdit* EditFOPrefix;
    TEdit* EditCardStart;

    // Shows the proxy panel and enables its edits only while the proxy is on; the API box shrinks
    // to the panel's top without it.
    void CheckBoxUseProxyClick(TObject* Sender);
    // The order prefix is a decimal number or a hexadecimal one after "$": control keys, "$", the
    // digits and the capitals A to F pass.
    void EditFOPrefixKeyPress(TObject* Sender, char& Key);
    // Arranges the discount-code rows: the bonus discount code takes the place of the inherited
    // bonus type code, and the first row becomes the card authorisation code.
    void RadioGroupWorkModeClick(TObject* Sender);

protected:
    void SetupControls() override;
    // After the inherited fill: the proxy state, then the defaults of absent parameters.
    void LoadControls() override;
    // The inherited checks, then the card range.
    bool ValidateControls() override;
    TSettingsHelperClass GetSettingsHelperClass() override;
};

// The main window, owned by the application.
extern TFormKestrelSettings* FormKestrelSettings;
