// Panel, radio group and image.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/StdCtrls.h"

class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* AOwner);

    TPanelBevel BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TPanelBevel value);

protected:
    TRect AlignClientRect() const override;

private:
    TPanelBevel FBevelOuter = bvRaised;
};

// A group box of radio buttons, one per item, arranged in Columns.
class TRadioGroup : public TGroupBox {
public:
    explicit TRadioGroup(TComponent* AOwner);

    const std::vector<std::string>& Items() const { return FItems; }
    void SetItems(const std::vector<std::string>& items);
    void AddItem(const std::string& item);
    int Columns() const { return FColumns; }
    void SetColumns(int value);
    // -1: no selection. A value past the last item selects the last item, one below -1 selects
    // none. A change runs OnClick, as a click by the user does.
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int value);

protected:
    void Resized() override;
    void ApplyFont() override;
    // The items' buttons take the focus by Tab, the checked one (or the first) first.
    bool HasInnerTabStops() const override { return !FItems.empty(); }

private:
    friend class TPeerEvents;
    void RebuildButtons();
    void ArrangeButtons();
    // The user checked an item.
    void ItemClicked(int index);

    std::vector<std::string> FItems;
    int FColumns = 1;
    int FItemIndex = -1;
};

class TImage : public TControl {
public:
    explicit TImage(TComponent* AOwner);

    // The picture by resource name: a picture of the program's resources, or one of the window
    // system's own, "system/question" or "system/settings".
    const std::string& Picture() const { return FPictureName; }
    void SetPicture(const std::string& name);
    // A picture is shown (the name was found, or the dialog brought its own).
    bool HasPicture() const { return FHasPicture; }
    bool Stretch() const { return FStretch; }
    void SetStretch(bool value);
    bool Center() const { return FCenter; }
    void SetCenter(bool value);

private:
    void UpdatePicture();

    std::string FPictureName;
    bool FHasPicture = false;
    bool FStretch = false;
    bool FCenter = false;
};
