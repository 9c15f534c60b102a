/*
 * Implements the component ownership tree and the geometry, text, font and focus of controls on
 * top of their backend peers. A component joins its owner's list in its constructor and leaves it
 * in its destructor, so freeing an owner or parent shrinks its lists one child at a time. A
 * control keeps its own state and pushes each change to its peer. Its parent's ChildChanged then
 * runs Realign, which places aligned children with AlignItems and moves anchored ones from the
 * origin recorded when the program last set their bounds. The FAligning flag and Destroying() keep
 * layout from re-entering itself or running on a tree being torn down.
 */
#include "platform/gui/Controls.h"

#include <algorithm>
#include <typeinfo>

#include "platform/base/Cp1251.h"
#include "platform/gui/Backend.h"
#include "platform/gui/Forms.h"

namespace {

// Only A-Z fold to lower case; other bytes, including each byte of a Cyrillic UTF-8 name, must
// match exactly. For example, "Button1" matches "BUTTON1".
bool SameTextAscii(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TObject, TComponent

std::string TObject::ClassName() const {
    // typeid on the dereferenced object gives the most derived type, because TObject is
    // polymorphic.
    return ShortTypeName(typeid(*this));
}

TComponent::TComponent(TComponent* AOwner) {
    // Registration happens in the base constructor, before any derived constructor has run.
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Set first so that freeing the owned components and children does not trigger layout or other
    // work on this half-destroyed object.
    FDestroying = true;
    DestroyComponents();
    if (FOwner)
        FOwner->RemoveComponent(this);
}

// BeforeDestruction runs at most once, while virtual calls still reach the most derived class;
// delete this then requires the component to have been created with new.
void TComponent::Free() {
    if (!FBeforeDestructionDone) {
        FBeforeDestructionDone = true;
        BeforeDestruction();
    }
    delete this;
}

void TComponent::SetName(const std::string& name) {
    // An unchanged name returns early, so NameChanged and the peer are not touched.
    if (name == FName)
        return;
    // Components without an owner and empty names are not checked. The check runs before FName
    // changes, so a clash leaves the old name in place.
    if (!name.empty() && FOwner) {
        for (TComponent* sibling : FOwner->FComponents)
            if (sibling != this && SameTextAscii(sibling->FName, name))
                throw EComponentError(Format("A component named %s already exists", name.c_str()));
    }
    FName = name;
    NameChanged();
}

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount())
        throw EComponentError(Format("List index out of bounds (%d)", index));
    return FComponents[static_cast<size_t>(index)];
}

int TComponent::ComponentIndex() const {
    // A component without an owner, or one missing from its owner's list, has index -1.
    if (!FOwner)
        return -1;
    const auto& list = FOwner->FComponents;
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    // An empty name returns nullptr, so unnamed components are never found. Otherwise the first
    // match in creation order wins.
    if (name.empty())
        return nullptr;
    for (TComponent* component : FComponents)
        if (SameTextAscii(component->FName, name))
            return component;
    return nullptr;
}

void TComponent::DestroyComponents() {
    // Each one removes itself from the list as it goes.
    while (!FComponents.empty())
        FComponents.back()->Free();
}

void TComponent::InsertComponent(TComponent* component) {
    component->FOwner = this;
    FComponents.push_back(component);
}

// FOwner is cleared even when the component was not in the list.
void TComponent::RemoveComponent(TComponent* component) {
    const auto it = std::find(FComponents.begin(), FComponents.end(), component);
    if (it != FComponents.end())
        FComponents.erase(it);
    component->FOwner = nullptr;
}

// ---------------------------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* AOwner, std::unique_ptr<TControlPeer> peer)
    : TComponent(AOwner), FPeer(std::move(peer)) {
    // A new peer starts hidden; it is shown only once the control has a parent (see SetParent).
    if (FPeer)
        FPeer->SetVisible(false);
}

void TControl::SetPeer(std::unique_ptr<TControlPeer> peer) {
    FPeer = std::move(peer);
    FPeer->SetVisible(false);
}

TControl::~TControl() {
    MarkDestroying();
    // Only the nearest form ancestor is checked, so it is not left holding a pointer to this freed
    // control.
    for (TWinControl* p = FParent; p; p = p->Parent())
        if (auto* form = dynamic_cast<TForm*>(p)) {
            if (form->FActiveControl == this)
                form->FActiveControl = nullptr;
            break;
        }
    if (FParent)
        FParent->RemoveControl(this);
    // The peer is destroyed last, after the control has left its parent's lists.
    FPeer.reset();
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == FParent)
        return;
    // Only direct self-parenting is rejected here.
    if (parent == this)
        throw EInvalidOperation("A control cannot have itself as its parent");
    TWinControl* old = FParent;
    if (old)
        old->RemoveControl(this);
    FParent = parent;
    if (parent)
        parent->InsertControl(this);
    if (FPeer) {
        // The peer is re-parented and then gets the bounds again, because these are relative to
        // the new parent's client area.
        FPeer->SetParent(parent ? parent->Peer() : nullptr);
        FPeer->SetBounds(FBounds);
        // Without a parent the peer stays hidden, whatever FVisible says.
        FPeer->SetVisible(parent && FVisible);
        // With ParentFont, the font now comes from the new parent.
        ApplyFont();
    }
    // The old parent is skipped while it is being destroyed, since its layout no longer matters.
    if (old && !old->Destroying())
        old->ChildChanged(this);
    if (parent) {
        // Anchor distances are measured against the new parent's client size.
        RememberAnchorOrigin();
        parent->ChildChanged(this);
    }
}

TForm* TControl::ParentForm() const {
    const TControl* control = this;
    // Walks to the topmost control; the result is nullptr when that control is not a TForm.
    while (control->FParent)
        control = control->FParent;
    return dynamic_cast<TForm*>(const_cast<TControl*>(control));
}

int TControl::ClientWidth() const {
    return Width();
}
int TControl::ClientHeight() const {
    return Height();
}
void TControl::SetClientWidth(int value) {
    SetWidth(value);
}
void TControl::SetClientHeight(int value) {
    SetHeight(value);
}

void TControl::SetLeft(int value) {
    SetBounds(value, Top(), Width(), Height());
}
void TControl::SetTop(int value) {
    SetBounds(Left(), value, Width(), Height());
}
void TControl::SetWidth(int value) {
    SetBounds(Left(), Top(), value, Height());
}
void TControl::SetHeight(int value) {
    SetBounds(Left(), Top(), Width(), value);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    // AdjustSize may change the size again. The anchor origin is recorded only afterwards, so it
    // holds the final bounds.
    SetBoundsInternal(left, top, width, height);
    AdjustSize();
    RememberAnchorOrigin();
    if (FParent)
        FParent->ChildChanged(this);
}

TRect TControl::BoundsRect() const {
    return TRect{Left(), Top(), Left() + Width(), Top() + Height()};
}

namespace {

int Constrained(int value, int minimum, int maximum) {
    // maxValue 0 means no limit. The minimum is applied last, so it wins: a value of 500 with min
    // 400 and max 300 gives 400, and a negative value gives 0.
    if (maximum > 0)
        value = std::min(value, maximum);
    return std::max({0, minimum, value});
}

} // namespace

void TControl::SetBoundsInternal(int left, int top, int width, int height) {
    width = Constrained(width, FConstraints.MinWidth, FConstraints.MaxWidth);
    height = Constrained(height, FConstraints.MinHeight, FConstraints.MaxHeight);
    const TRect bounds{left, top, left + width, top + height};
    // Identical bounds do not touch the peer or call Resized.
    if (bounds == FBounds)
        return;
    // A pure move, such as (0,0,100,20) to (10,0,110,20), changes FBounds but does not call
    // Resized.
    const bool resized = bounds.Width() != FBounds.Width() || bounds.Height() != FBounds.Height();
    FBounds = bounds;
    if (FPeer)
        FPeer->SetBounds(bounds);
    if (resized)
        Resized();
}

void TControl::RememberAnchorOrigin() {
    // Without a parent the old origin stays. FAnchorParentWidth stays -1 until the first call with
    // a parent.
    if (!FParent)
        return;
    FAnchorLeft = Left();
    FAnchorTop = Top();
    FAnchorWidth = Width();
    FAnchorHeight = Height();
    FAnchorParentWidth = FParent->ClientWidth();
    FAnchorParentHeight = FParent->ClientHeight();
}

void TControl::ApplyAnchors() {
    // Aligned controls are placed by the parent instead. -1 means no origin has been recorded yet.
    if (FAlign != alNone || !FParent || FAnchorParentWidth < 0)
        return;
    // Left and top anchors need no movement when the parent is resized.
    if (!(FAnchors & (akRight | akBottom)))
        return;
    const TRect origin{FAnchorLeft, FAnchorTop, FAnchorLeft + FAnchorWidth, FAnchorTop + FAnchorHeight};
    const TRect r = AnchoredBounds(FAnchors, BoundsRect(), origin, FAnchorParentWidth, FAnchorParentHeight,
                                   FParent->ClientWidth(), FParent->ClientHeight());
    if (r != BoundsRect())
        SetBoundsInternal(r.Left, r.Top, r.Width(), r.Height());
}

void TControl::SetAlign(TAlign align) {
    if (align == FAlign)
        return;
    FAlign = align;
    // Leaving alignment takes the bounds the alignment gave as the new anchor origin.
    if (align == alNone)
        RememberAnchorOrigin();
    if (FParent)
        FParent->ChildChanged(this);
}

void TControl::SetAnchors(TAnchors anchors) {
    FAnchors = anchors;
    RememberAnchorOrigin();
}

void TControl::SetAlignWithMargins(bool value) {
    if (value == FAlignWithMargins)
        return;
    FAlignWithMargins = value;
    if (FParent)
        FParent->ChildChanged(this);
}

void TControl::SetMargins(int left, int top, int right, int bottom) {
    FMargins = TMargins{left, top, right, bottom};
    if (FParent)
        FParent->ChildChanged(this);
}

void TControl::SetConstraints(const TSizeConstraints& constraints) {
    FConstraints = constraints;
    // Re-clamps the current size to the new limits.
    ApplyConstraints();
    AdjustSize();
}

void TControl::ApplyConstraints() {
    SetBoundsInternal(Left(), Top(), Width(), Height());
}

void TControl::SetAutoSize(bool value) {
    if (value == FAutoSize)
        return;
    FAutoSize = value;
    // Only turning AutoSize on resizes at once; turning it off keeps the current size.
    if (value)
        AdjustSize();
}

void TControl::SetVisible(bool value) {
    if (value == FVisible)
        return;
    FVisible = value;
    // An unparented peer stays hidden, so only the flag changes.
    if (FPeer && FParent)
        FPeer->SetVisible(value);
    // The parent realigns because hidden aligned controls take no room.
    if (FParent)
        FParent->ChildChanged(this);
}

bool TControl::Showing() const {
    return FPeer && FPeer->Showing();
}

void TControl::SetEnabled(bool value) {
    if (value == FEnabled)
        return;
    FEnabled = value;
    if (FPeer)
        FPeer->SetEnabled(value);
}

std::string TControl::ValidText(const std::string& text) {
    // Each byte that starts no valid sequence stands for one replacement character, as the
    // toolkits read such text.
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t codePoint = 0;
        // A length of 0 means no valid sequence starts at i. Such a byte, e.g. a lone 0xFF,
        // becomes U+FFFD, the three bytes EF BF BD.
        if (const size_t length = DecodeUtf8(text, i, codePoint)) {
            result.append(text, i, length);
            i += length;
        } else {
            AppendUtf8(result, 0xFFFD);
            ++i;
        }
    }
    return result;
}

void TControl::SetText(const std::string& value) {
    // Compared as the widgets hold it, so text that UTF-8 cannot carry changes nothing twice.
    const std::string text = ValidText(value);
    if (GetText() == text)
        return;
    SetTextValue(text);
    // The size is adjusted before TextChanged, so handlers already see the new size.
    AdjustSize();
    TextChanged();
}

void TControl::SetTextValue(const std::string& value) {
    FText = value;
    if (FPeer)
        FPeer->SetText(value);
}

TFont* TControl::Font() {
    if (!FFont) {
        FFont = std::make_unique<TFont>();
        // A change made through Font() gives the control its own font. FSyncingFont keeps the copy
        // from the parent from counting as such a change.
        FFont->OnChange = [this] {
            if (FSyncingFont)
                return;
            FParentFont = false;
            ApplyFont();
        };
    }
    // Re-synced on each call, so the font follows the parent's current font; the parent's Font()
    // does the same up the chain.
    if (FParentFont && FParent) {
        FSyncingFont = true;
        FFont->Assign(*FParent->Font());
        FSyncingFont = false;
    }
    return FFont.get();
}

void TControl::SetParentFont(bool value) {
    if (value == FParentFont)
        return;
    FParentFont = value;
    ApplyFont();
}

void TControl::ApplyFont() {
    // Calling Font() refreshes a parent-following font before the peer gets it.
    if (FPeer)
        FPeer->SetFont(*Font());
    AdjustSize();
}

void TControl::Click() {
    if (OnClick)
        OnClick(this);
}

void TControl::ChangeScale(int M, int D) {
    // A 1:1 scale changes nothing and is skipped.
    if (M == D)
        return;
    ScaleBounds(M, D);
    FMargins = TMargins{MulDiv(FMargins.Left, M, D), MulDiv(FMargins.Top, M, D), MulDiv(FMargins.Right, M, D),
                        MulDiv(FMargins.Bottom, M, D)};
    // Parent-font controls get their scaled size from the parent. SetSize triggers OnChange, which
    // applies the font, e.g. MulDiv(8, 120, 96) gives size 10.
    if (!FParentFont)
        Font()->SetSize(MulDiv(Font()->Size(), M, D));
    RememberAnchorOrigin();
}

void TControl::ScaleBounds(int M, int D) {
    // Uses SetBoundsInternal so the parent does not realign in the middle of scaling.
    SetBoundsInternal(MulDiv(Left(), M, D), MulDiv(Top(), M, D), MulDiv(Width(), M, D), MulDiv(Height(), M, D));
}

void TControl::NameChanged() {
    if (FPeer)
        FPeer->SetName(Name());
}

void TControl::NotifyParent() {
    if (FParent)
        FParent->ChildChanged(this);
}

// ---------------------------------------------------------------------------------------------
// TWinControl

TWinControl::~TWinControl() {
    // Set before the children go, so their removal does not call Realign on this control (see
    // ChildChanged and SetParent).
    MarkDestroying();
    DestroyControls();
}

void TWinControl::DestroyControls() {
    // Each child's destructor calls RemoveControl, which shrinks FControls until the loop ends.
    while (!FControls.empty())
        FControls.back()->Free();
}

TControl* TWinControl::Controls(int index) const {
    if (index < 0 || index >= ControlCount())
        throw EComponentError(Format("List index out of bounds (%d)", index));
    return FControls[static_cast<size_t>(index)];
}

void TWinControl::InsertControl(TControl* control) {
    FControls.push_back(control);
    // Only windowed controls join the tab list, at its end.
    if (auto* win = dynamic_cast<TWinControl*>(control)) {
        FTabList.push_back(win);
        TabOrderChanged();
    }
}

void TWinControl::RemoveControl(TControl* control) {
    FControls.erase(std::remove(FControls.begin(), FControls.end(), control), FControls.end());
    FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), control), FTabList.end());
    control->FParent = nullptr;
}

int TWinControl::TabOrder() const {
    // A control without a parent has tab order -1, and SetTabOrder ignores it.
    if (!Parent())
        return -1;
    const auto& list = Parent()->FTabList;
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int value) {
    TWinControl* parent = Parent();
    if (!parent)
        return;
    MoveInTabOrder(parent->FTabList, this, value);
    parent->TabOrderChanged();
}

void TWinControl::SetTabStop(bool value) {
    FTabStop = value;
    if (Peer())
        Peer()->SetTabStop(value);
    TabOrderChanged();
}

void TWinControl::TabOrderChanged() {
    // The chain is rebuilt only while the form is shown and not being destroyed.
    if (TForm* form = ParentForm(); form && !form->Destroying() && form->Showing())
        form->UpdateTabChain();
}

std::vector<TTabItem> TWinControl::TabItems(std::vector<TWinControl*>& controls) const {
    std::vector<TTabItem> items;
    // Ids number the controls depth first: a child A with inner child B, then a sibling C, gives
    // A=0, B=1, C=2. Children without a peer are skipped together with their subtrees.
    for (TWinControl* child : FTabList) {
        if (!child->Peer())
            continue;
        TTabItem item;
        item.Id = static_cast<int>(controls.size());
        controls.push_back(child);
        item.Visible = child->Visible();
        item.Enabled = child->Enabled();
        item.TabStop = child->TabStop() || child->HasInnerTabStops();
        item.Children = child->TabItems(controls);
        items.push_back(std::move(item));
    }
    return items;
}

void TWinControl::SetFocus() {
    TForm* form = ParentForm();
    // A form does not take the focus through this method.
    if (!form || form == this)
        return;
    // Recorded even when the control cannot be focused now, so the form can hand the focus on when
    // shown.
    form->FActiveControl = this;
    if (form->Showing() && CanFocus())
        Peer()->SetFocus();
}

bool TWinControl::Focused() const {
    return Peer() && Peer()->HasFocus();
}

bool TWinControl::CanFocus() const {
    // The walk includes the form itself, whose Visible means shown.
    for (const TControl* control = this; control; control = control->Parent())
        if (!control->Visible() || !control->Enabled())
            return false;
    return true;
}

void TWinControl::KeyPress(char& Key) {
    if (OnKeyPress)
        OnKeyPress(this, Key);
}

void TWinControl::ScaleBy(int M, int D) {
    // D == 0 is rejected before any MulDiv divides by it.
    if (M == D || D == 0)
        return;
    // Keeps the scaled children from triggering a realign each; a single Realign follows.
    FAligning = true;
    ChangeScale(M, D);
    FAligning = false;
    Realign();
}

void TWinControl::ChangeScale(int M, int D) {
    if (M == D)
        return;
    // Restored rather than cleared, because a parent's ChangeScale may already have set it.
    const bool wasAligning = FAligning;
    FAligning = true;
    for (TControl* child : FControls)
        child->ChangeScale(M, D);
    TControl::ChangeScale(M, D);
    // Anchor distances count from the scaled client area, which the children did not see yet.
    for (TControl* child : FControls)
        child->RememberAnchorOrigin();
    FAligning = wasAligning;
}

TRect TWinControl::AlignClientRect() const {
    return TRect{0, 0, ClientWidth(), ClientHeight()};
}

void TWinControl::ChildChanged(TControl* /*child*/) {
    // Changes made by this control's own layout, or during its destruction, do not start another
    // layout.
    if (!FAligning && !Destroying())
        Realign();
}

void TWinControl::Resized() {
    Realign();
}

void TWinControl::Realign() {
    if (FAligning || Destroying())
        return;
    // While a form is being built its controls keep their design bounds, so that the stacking
    // order of aligned controls and the anchor distances follow the design, not the order of
    // creation; the form aligns everything before its OnCreate.
    if (const TForm* form = ParentForm(); form && form->FLoading)
        return;
    FAligning = true;
    try {
        AlignControls();
    } catch (...) {
        FAligning = false;
        throw;
    }
    FAligning = false;
}

void TWinControl::RealignTree() {
    // The parent is placed first, so each container inside it aligns within its final size.
    Realign();
    for (TControl* child : FControls)
        if (auto* container = dynamic_cast<TWinControl*>(child))
            container->RealignTree();
}

void TWinControl::AlignControls() {
    AlignChildren(AlignClientRect());
}

void TWinControl::AlignChildren(const TRect& area) {
    std::vector<TControl*> aligned;
    std::vector<TAlignItem> items;
    for (TControl* child : FControls)
        if (child->Align() != alNone && child->Visible()) {
            aligned.push_back(child);
            items.push_back(TAlignItem{child->Align(),
                                       child->AlignWithMargins() ? child->Margins() : TMargins{0, 0, 0, 0},
                                       child->BoundsRect()});
        }
    AlignItems(items, area);
    for (size_t i = 0; i < aligned.size(); ++i) {
        const TRect& r = items[i].Bounds;
        // SetBoundsInternal does not re-record the anchor origin or call ChildChanged on this
        // control.
        aligned[i]->SetBoundsInternal(r.Left, r.Top, r.Width(), r.Height());
    }
    // Runs for every child, but ApplyAnchors returns early for aligned ones.
    for (TControl* child : FControls)
        child->ApplyAnchors();
}

void TWinControl::ApplyFont() {
    TControl::ApplyFont();
    // Children with a font of their own keep it; the others follow, and windowed ones pass it on
    // down.
    for (TControl* child : FControls)
        if (child->ParentFont())
            child->ApplyFont();
}
