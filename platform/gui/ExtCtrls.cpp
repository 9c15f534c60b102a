/*
 * Implements the panel, radio group and image controls on top of their peers. Each setter stores
 * its field and passes the new state on to the peer. The radio group lays out its buttons again
 * whenever its items, columns, size or font change. It keeps FItemIndex between -1 and the last
 * item, and only selecting an item counts as a click.
 */
#include "platform/gui/ExtCtrls.h"

#include <algorithm>

#include "platform/gui/Backend.h"
#include "platform/gui/Forms.h"

// ---------------------------------------------------------------------------------------------
// TPanel

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner, nullptr) {
    SetPeer(CreatePanelPeer(this));
    SetBoundsInternal(0, 0, 185, 41);
    SetBevelOuter(bvRaised);
}

void TPanel::SetBevelOuter(TPanelBevel value) {
    FBevelOuter = value;
    // Realign follows because the bevel changes the area that AlignClientRect gives to aligned
    // children.
    static_cast<TPanelPeer*>(Peer())->SetBevel(value);
    Realign();
}

TRect TPanel::AlignClientRect() const {
    // Any bevel takes a one-pixel border. The max keeps the rectangle from inverting: with a
    // client width of 1 the right edge stays 1 rather than 0.
    const int inset = FBevelOuter == bvNone ? 0 : 1;
    return TRect{inset, inset, std::max(inset, ClientWidth() - inset), std::max(inset, ClientHeight() - inset)};
}

// ---------------------------------------------------------------------------------------------
// TRadioGroup

TRadioGroup::TRadioGroup(TComponent* AOwner) : TGroupBox(AOwner, TNoPeer{}) {
    SetPeer(CreateRadioGroupPeer(this));
    SetBoundsInternal(0, 0, 185, 105);
}

void TRadioGroup::SetItems(const std::vector<std::string>& items) {
    FItems.clear();
    for (const std::string& item : items)
        FItems.push_back(ValidText(item));
    // A selection past the new list moves to the last item, or to -1 when the list is empty. Click
    // is not run for this move.
    if (FItemIndex >= static_cast<int>(FItems.size()))
        FItemIndex = static_cast<int>(FItems.size()) - 1;
    RebuildButtons();
}

void TRadioGroup::AddItem(const std::string& item) {
    FItems.push_back(ValidText(item));
    RebuildButtons();
}

void TRadioGroup::SetColumns(int value) {
    // Columns are held to 1 through 16, so 0 becomes 1 and 20 becomes 16.
    FColumns = std::clamp(value, 1, 16);
    ArrangeButtons();
}

void TRadioGroup::SetItemIndex(int value) {
    const int count = static_cast<int>(FItems.size());
    // Out-of-range values are clamped, not refused: with 3 items, 7 becomes 2 and -5 becomes -1.
    // Only an actual change reaches the peer.
    if (value >= count)
        value = count - 1;
    if (value < -1)
        value = -1;
    if (value == FItemIndex)
        return;
    FItemIndex = value;
    static_cast<TRadioGroupPeer*>(Peer())->SetItemIndex(value);
    // Checking a button counts as its click; clearing the selection does not.
    if (value >= 0)
        Click();
}

void TRadioGroup::ItemClicked(int index) {
    // Called for a user click. A repeat of the current item, or an index outside the items, is
    // ignored. Click runs through SafeInvoke, so a throwing handler is reported to the
    // application.
    if (index == FItemIndex || index < 0 || index >= static_cast<int>(FItems.size()))
        return;
    FItemIndex = index;
    SafeInvoke(this, [this] { Click(); });
}

void TRadioGroup::RebuildButtons() {
    auto& peer = static_cast<TRadioGroupPeer&>(*Peer());
    // The peer gets the whole list and the selection again. Then the buttons are placed, and the
    // tab order is told that the controls changed.
    peer.SetItems(FItems);
    peer.SetItemIndex(FItemIndex);
    ArrangeButtons();
    TabOrderChanged();
}

void TRadioGroup::ArrangeButtons() {
    // Nothing is placed when there are no items.
    if (FItems.empty())
        return;
    // RadioItemBounds works from the item count, columns, the group's current size and the font's
    // line height.
    static_cast<TRadioGroupPeer*>(Peer())->ArrangeItems(
        RadioItemBounds(static_cast<int>(FItems.size()), FColumns, Width(), Height(), Backend::LineHeight(*Font())));
}

void TRadioGroup::Resized() {
    TGroupBox::Resized();
    ArrangeButtons();
}

void TRadioGroup::ApplyFont() {
    TGroupBox::ApplyFont();
    ArrangeButtons();
}

// ---------------------------------------------------------------------------------------------
// TImage

TImage::TImage(TComponent* AOwner) : TControl(AOwner, nullptr) {
    SetPeer(CreateImagePeer(this));
    SetBoundsInternal(0, 0, 105, 105);
}

void TImage::SetPicture(const std::string& name) {
    FPictureName = name;
    UpdatePicture();
}

void TImage::SetStretch(bool value) {
    FStretch = value;
    UpdatePicture();
}

void TImage::SetCenter(bool value) {
    FCenter = value;
    UpdatePicture();
}

void TImage::UpdatePicture() {
    // The peer reports whether it shows a picture, and HasPicture returns that. Every setter calls
    // this, so the name, stretching and centring reach the peer together.
    FHasPicture = static_cast<TImagePeer*>(Peer())->SetPicture(FPictureName, FStretch, FCenter);
}
