// Panel, radio group and image.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/StdCtrls.h"

class QButtonGroup;
class QLabel;
class QRadioButton;

enum TPanelBevel { bvNone, bvLowered, bvRaised };

class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* AOwner);

    TPanelBevel BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TPanelBevel value);

protected:
    std::string GetText() const override { return FCaption; }
    void SetTextValue(const std::string& value) override;
    TRect AlignClientRect() const override;

private:
    TPanelBevel FBevelOuter = bvRaised;
    std::string FCaption;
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
    // The radio button of an item (for tests and focus).
    QRadioButton* Button(int index) const;

protected:
    void Resized() override;
    void ApplyFont() override;

private:
    void RebuildButtons();
    void ArrangeButtons();
    void CheckButton(int index);

    std::vector<std::string> FItems;
    std::vector<QRadioButton*> FButtons;
    QButtonGroup* FGroup = nullptr;
    int FColumns = 1;
    int FItemIndex = -1;
    bool FUpdating = false;
};

class TImage : public TControl {
public:
    explicit TImage(TComponent* AOwner);

    // The picture by resource name: a picture of the program's resources, or one of the window
    // system's own, "system/question" or "system/settings".
    const std::string& Picture() const { return FPictureName; }
    void SetPicture(const std::string& name);
    // A picture is shown (the name was found, or the dialog brought its own).
    bool HasPicture() const;
    bool Stretch() const { return FStretch; }
    void SetStretch(bool value);
    bool Center() const { return FCenter; }
    void SetCenter(bool value);

protected:
    friend class TDialogBuilder;
    TImage(TComponent* AOwner, QLabel* existing, TAdopt);
    void ChangeScale(int M, int D) override;

private:
    void UpdatePixmap();

    std::string FPictureName;
    bool FStretch = false;
    bool FCenter = false;
};
