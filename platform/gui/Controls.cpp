#include "platform/gui/Controls.h"

#include <algorithm>
#include <cstdlib>
#include <typeinfo>
#include <unordered_map>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QWidget>

#include "platform/base/Cp1251.h"
#include "platform/gui/qt/GuiPrivate.h"

// ---------------------------------------------------------------------------------------------
// Widget registry

namespace {

std::unordered_map<const QObject*, TControl*>& Registry() {
    static std::unordered_map<const QObject*, TControl*> registry;
    return registry;
}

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

TControl* ControlOfWidget(const QObject* widget) {
    if (!widget)
        return nullptr;
    const auto it = Registry().find(widget);
    return it == Registry().end() ? nullptr : it->second;
}

void RegisterControlWidget(const QObject* widget, TControl* control) {
    Registry()[widget] = control;
}

void UnregisterControlWidget(const QObject* widget) {
    Registry().erase(widget);
}

TControl* ControlAtOrAbove(QObject* widget) {
    for (QObject* object = widget; object; object = object->parent())
        if (TControl* control = ControlOfWidget(object))
            return control;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// TObject, TComponent

std::string TObject::ClassName() const {
    return ShortTypeName(typeid(*this));
}

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    FDestroying = true;
    DestroyComponents();
    if (FOwner)
        FOwner->RemoveComponent(this);
}

void TComponent::Free() {
    if (!FBeforeDestructionDone) {
        FBeforeDestructionDone = true;
        BeforeDestruction();
    }
    delete this;
}

void TComponent::SetName(const std::string& name) {
    if (name == FName)
        return;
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
    if (!FOwner)
        return -1;
    const auto& list = FOwner->FComponents;
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TComponent* TComponent::FindComponent(const std::string& name) const {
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

void TComponent::RemoveComponent(TComponent* component) {
    const auto it = std::find(FComponents.begin(), FComponents.end(), component);
    if (it != FComponents.end())
        FComponents.erase(it);
    component->FOwner = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Key presses

namespace {

// The character code Windows gives a control key in WM_CHAR; 0 for keys without one.
char ControlKeyCode(const QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    default:
        break;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && event->key() >= Qt::Key_A &&
        event->key() <= Qt::Key_Z)
        return static_cast<char>(event->key() - Qt::Key_A + 1);
    return 0;
}

Qt::Key KeyOfControlCode(char code) {
    switch (code) {
    case 8:
        return Qt::Key_Backspace;
    case 13:
        return Qt::Key_Return;
    case 27:
        return Qt::Key_Escape;
    default:
        return Qt::Key_unknown;
    }
}

char CharOfCodePoint(char32_t codePoint) {
    const int byte = CodePointToCp1251(codePoint);
    return byte < 0 ? '?' : static_cast<char>(byte);
}

QString TextOfChar(char key) {
    const char32_t codePoint = Cp1251ToCodePoint(static_cast<unsigned char>(key));
    return QString::fromUcs4(&codePoint, 1);
}

} // namespace

// Gives OnKeyPress the typed characters before the widget sees them.
class TKeyPressFilter : public QObject {
public:
    TKeyPressFilter(TWinControl* control, QObject* parent) : QObject(parent), FControl(control) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || FSynthesizing || !FControl->OnKeyPress)
            return false;
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (const char code = ControlKeyCode(keyEvent))
            return FilterControlKey(watched, code);
        const QString text = keyEvent->text();
        if (text.isEmpty() || !text.at(0).isPrint())
            return false;
        if (keyEvent->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
            return false;
        return FilterText(text);
    }

private:
    // Runs the handler; false when it raised (the key is then dropped).
    bool Press(char& key) {
        bool ok = true;
        SafeInvoke(FControl, [&] {
            try {
                FControl->KeyPress(key);
            } catch (...) {
                ok = false;
                throw;
            }
        });
        return ok;
    }

    bool FilterControlKey(QObject* watched, char code) {
        char key = code;
        if (!Press(key) || key == 0)
            return true;
        if (key == code)
            return false;
        if (static_cast<unsigned char>(key) >= 32) {
            FControl->InsertTypedText(FromQString(TextOfChar(key)));
        } else if (const Qt::Key replacement = KeyOfControlCode(key); replacement != Qt::Key_unknown) {
            FSynthesizing = true;
            QKeyEvent press(QEvent::KeyPress, replacement, Qt::NoModifier, QString(QChar(key)));
            QCoreApplication::sendEvent(watched, &press);
            FSynthesizing = false;
        }
        return true;
    }

    bool FilterText(const QString& text) {
        QString result;
        bool changed = false;
        for (const char32_t codePoint : text.toUcs4()) {
            const char original = CharOfCodePoint(codePoint);
            char key = original;
            if (!Press(key)) {
                changed = true;
                continue;
            }
            if (key == original) {
                result += QString::fromUcs4(&codePoint, 1);
            } else {
                changed = true;
                if (static_cast<unsigned char>(key) >= 32)
                    result += TextOfChar(key);
            }
        }
        if (!changed)
            return false;
        if (!result.isEmpty())
            FControl->InsertTypedText(FromQString(result));
        return true;
    }

    TWinControl* FControl;
    bool FSynthesizing = false;
};

// ---------------------------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* AOwner, QWidget* widget) : TComponent(AOwner), FWidget(widget) {
    RegisterControlWidget(widget, this);
    widget->hide();
}

TControl::TControl(TComponent* AOwner, QWidget* widget, TAdopt)
    : TComponent(AOwner), FWidget(widget), FAdopted(true), FOwnsWidget(false) {
    RegisterControlWidget(widget, this);
    FVisible = !widget->isHidden();
    FEnabled = !widget->testAttribute(Qt::WA_ForceDisabled);
}

TControl::~TControl() {
    MarkDestroying();
    if (FWidget)
        UnregisterControlWidget(FWidget.data());
    for (TWinControl* p = FParent; p; p = p->Parent())
        if (auto* form = dynamic_cast<TForm*>(p)) {
            if (form->FActiveControl == this)
                form->FActiveControl = nullptr;
            break;
        }
    if (FParent)
        FParent->RemoveControl(this);
    if (FOwnsWidget && FWidget)
        delete FWidget.data();
}

QWidget* TControl::Widget() const {
    return FWidget.data();
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == FParent)
        return;
    if (parent == this)
        throw EInvalidOperation("A control cannot have itself as its parent");
    TWinControl* old = FParent;
    if (old)
        old->RemoveControl(this);
    FParent = parent;
    if (parent)
        parent->InsertControl(this);
    if (FWidget && !FAdopted) {
        if (parent) {
            FWidget->setParent(parent->ClientWidget());
            FWidget->setVisible(FVisible);
        } else {
            FWidget->setParent(nullptr);
            FWidget->hide();
        }
        ApplyFont();
    }
    if (old && !old->Destroying())
        old->ChildChanged(this);
    if (parent) {
        RememberAnchorOrigin();
        parent->ChildChanged(this);
    }
}

TForm* TControl::ParentForm() const {
    const TControl* control = this;
    while (control->FParent)
        control = control->FParent;
    return dynamic_cast<TForm*>(const_cast<TControl*>(control));
}

int TControl::Left() const {
    return FWidget ? FWidget->geometry().x() : 0;
}
int TControl::Top() const {
    return FWidget ? FWidget->geometry().y() : 0;
}
int TControl::Width() const {
    return FWidget ? FWidget->geometry().width() : 0;
}
int TControl::Height() const {
    return FWidget ? FWidget->geometry().height() : 0;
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
    SetBoundsInternal(left, top, width, height);
    AdjustSize();
    RememberAnchorOrigin();
    if (FParent)
        FParent->ChildChanged(this);
}

TRect TControl::BoundsRect() const {
    return TRect{Left(), Top(), Left() + Width(), Top() + Height()};
}

void TControl::SetBoundsInternal(int left, int top, int width, int height) {
    if (!FWidget)
        return;
    const QSize oldSize = FWidget->size();
    FWidget->setGeometry(left, top, std::max(0, width), std::max(0, height));
    if (FWidget->size() != oldSize)
        Resized();
}

void TControl::RememberAnchorOrigin() {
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
    if (FAlign != alNone || !FParent || FAnchorParentWidth < 0 || InQtLayout())
        return;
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
    ApplyConstraints();
    AdjustSize();
}

void TControl::ApplyConstraints() {
    if (!FWidget)
        return;
    FWidget->setMinimumSize(FConstraints.MinWidth, FConstraints.MinHeight);
    FWidget->setMaximumSize(FConstraints.MaxWidth > 0 ? FConstraints.MaxWidth : QWIDGETSIZE_MAX,
                            FConstraints.MaxHeight > 0 ? FConstraints.MaxHeight : QWIDGETSIZE_MAX);
}

void TControl::SetAutoSize(bool value) {
    if (value == FAutoSize)
        return;
    FAutoSize = value;
    if (value)
        AdjustSize();
}

void TControl::SetVisible(bool value) {
    if (value == FVisible)
        return;
    FVisible = value;
    if (FWidget && (FParent || FAdopted))
        FWidget->setVisible(value);
    if (FParent)
        FParent->ChildChanged(this);
}

bool TControl::Showing() const {
    return FWidget && FWidget->isVisible();
}

void TControl::SetEnabled(bool value) {
    if (value == FEnabled)
        return;
    FEnabled = value;
    if (FWidget)
        FWidget->setEnabled(value);
}

void TControl::SetText(const std::string& value) {
    // Compared as the widgets hold it, so text that UTF-8 cannot carry changes nothing twice.
    const std::string text = FromQString(ToQString(value));
    if (GetText() == text)
        return;
    SetTextValue(text);
    AdjustSize();
    TextChanged();
}

std::string TControl::GetText() const {
    if (!FWidget)
        return std::string();
    if (auto* button = qobject_cast<QAbstractButton*>(FWidget.data()))
        return FromQString(button->text());
    return FromQString(FWidget->windowTitle());
}

void TControl::SetTextValue(const std::string& value) {
    if (!FWidget)
        return;
    if (auto* button = qobject_cast<QAbstractButton*>(FWidget.data()))
        button->setText(ToQString(value));
    else
        FWidget->setWindowTitle(ToQString(value));
}

TFont* TControl::Font() {
    if (!FFont) {
        FFont = std::make_unique<TFont>();
        if (FAdopted && FWidget && !FParent) {
            FSyncingFont = true;
            AssignQFont(*FFont, FWidget->font());
            FSyncingFont = false;
        }
        FFont->OnChange = [this] {
            if (FSyncingFont)
                return;
            FParentFont = false;
            ApplyFont();
        };
    }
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
    if (FWidget) {
        if (!FParentFont && FFont) {
            FWidget->setFont(ToQFont(*FFont));
            if (FFont->Color() != clWindowText) {
                QPalette palette = FWidget->palette();
                palette.setColor(QPalette::WindowText, ColorToQColor(FFont->Color()));
                palette.setColor(QPalette::Text, ColorToQColor(FFont->Color()));
                FWidget->setPalette(palette);
            } else {
                FWidget->setPalette(QPalette());
            }
        } else if (!FAdopted) {
            // Inherit the parent's font through Qt.
            FWidget->setFont(QFont());
            FWidget->setPalette(QPalette());
        }
    }
    AdjustSize();
}

void TControl::Click() {
    if (OnClick)
        OnClick(this);
}

void TControl::ChangeScale(int M, int D) {
    if (M == D)
        return;
    ScaleBounds(M, D);
    FMargins = TMargins{MulDiv(FMargins.Left, M, D), MulDiv(FMargins.Top, M, D), MulDiv(FMargins.Right, M, D),
                        MulDiv(FMargins.Bottom, M, D)};
    if (!FParentFont)
        Font()->SetSize(MulDiv(Font()->Size(), M, D));
    RememberAnchorOrigin();
}

void TControl::ScaleBounds(int M, int D) {
    if (InQtLayout())
        return;
    SetBoundsInternal(MulDiv(Left(), M, D), MulDiv(Top(), M, D), MulDiv(Width(), M, D), MulDiv(Height(), M, D));
}

bool TControl::InQtLayout() const {
    if (!FWidget)
        return false;
    const QWidget* parent = FWidget->parentWidget();
    if (!parent || !parent->layout())
        return false;
    // Nested layouts: look through the whole tree of the parent's layout.
    std::vector<const QLayout*> pending{parent->layout()};
    while (!pending.empty()) {
        const QLayout* layout = pending.back();
        pending.pop_back();
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (item->widget() == FWidget)
                return true;
            if (item->layout())
                pending.push_back(item->layout());
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* AOwner, QWidget* widget) : TControl(AOwner, widget) {
    InstallKeyFilter();
}

TWinControl::TWinControl(TComponent* AOwner, QWidget* widget, TAdopt adopt) : TControl(AOwner, widget, adopt) {
    InstallKeyFilter();
}

TWinControl::~TWinControl() {
    MarkDestroying();
    DestroyControls();
}

void TWinControl::DestroyControls() {
    while (!FControls.empty())
        FControls.back()->Free();
}

void TWinControl::InstallKeyFilter() {
    if (QWidget* widget = Widget())
        widget->installEventFilter(new TKeyPressFilter(this, widget));
}

TControl* TWinControl::Controls(int index) const {
    if (index < 0 || index >= ControlCount())
        throw EComponentError(Format("List index out of bounds (%d)", index));
    return FControls[static_cast<size_t>(index)];
}

void TWinControl::InsertControl(TControl* control) {
    FControls.push_back(control);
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
    if (QWidget* widget = Widget())
        widget->setFocusPolicy(value ? Qt::StrongFocus : Qt::NoFocus);
    TabOrderChanged();
}

void TWinControl::TabOrderChanged() {
    if (TForm* form = ParentForm(); form && !form->Destroying() && form->Showing())
        form->UpdateTabChain();
}

std::vector<QWidget*> InnerTabWidgets(const QWidget* widget) {
    std::vector<QWidget*> inner;
    for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if ((child->focusPolicy() & Qt::TabFocus) && !ControlOfWidget(child))
            inner.push_back(child);
    return inner;
}

std::vector<TTabItem> TWinControl::TabItems(TTabView view, std::vector<TWinControl*>& controls) const {
    std::vector<TTabItem> items;
    for (TWinControl* child : FTabList) {
        const QWidget* widget = child->Widget();
        if (!widget)
            continue;
        TTabItem item;
        item.Id = static_cast<int>(controls.size());
        controls.push_back(child);
        item.Visible = child->Visible();
        item.Enabled = child->Enabled();
        if (view == TTabView::Chain) {
            item.TabStop = (widget->focusPolicy() & Qt::TabFocus) || !InnerTabWidgets(widget).empty();
        } else {
            // A radio group is one tab stop: its focus goes to the checked button.
            const QWidget* proxy = widget->focusProxy();
            item.TabStop = child->TabStop() || (proxy && (proxy->focusPolicy() & Qt::TabFocus));
        }
        item.Children = child->TabItems(view, controls);
        items.push_back(std::move(item));
    }
    return items;
}

void TWinControl::SetFocus() {
    TForm* form = ParentForm();
    if (!form || form == this)
        return;
    form->FActiveControl = this;
    if (form->Showing() && CanFocus())
        Widget()->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const {
    const QWidget* widget = Widget();
    return widget && widget->hasFocus();
}

bool TWinControl::CanFocus() const {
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
    if (M == D || D == 0)
        return;
    FAligning = true;
    ChangeScale(M, D);
    FAligning = false;
    Realign();
}

void TWinControl::ChangeScale(int M, int D) {
    if (M == D)
        return;
    const bool wasAligning = FAligning;
    FAligning = true;
    for (TControl* child : FControls)
        child->ChangeScale(M, D);
    if (QWidget* widget = ClientWidget(); widget && widget->layout()) {
        QLayout* layout = widget->layout();
        const QMargins m = layout->contentsMargins();
        layout->setContentsMargins(MulDiv(m.left(), M, D), MulDiv(m.top(), M, D), MulDiv(m.right(), M, D),
                                   MulDiv(m.bottom(), M, D));
        if (layout->spacing() > 0)
            layout->setSpacing(MulDiv(layout->spacing(), M, D));
    }
    TControl::ChangeScale(M, D);
    FAligning = wasAligning;
}

QWidget* TWinControl::ClientWidget() const {
    return Widget();
}

TRect TWinControl::AlignClientRect() const {
    return TRect{0, 0, ClientWidth(), ClientHeight()};
}

void TWinControl::ChildChanged(TControl* /*child*/) {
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
        if (child->Align() != alNone && child->Visible() && !child->InQtLayout()) {
            aligned.push_back(child);
            items.push_back(TAlignItem{child->Align(),
                                       child->AlignWithMargins() ? child->Margins() : TMargins{0, 0, 0, 0},
                                       child->BoundsRect()});
        }
    AlignItems(items, area);
    for (size_t i = 0; i < aligned.size(); ++i) {
        const TRect& r = items[i].Bounds;
        aligned[i]->SetBoundsInternal(r.Left, r.Top, r.Width(), r.Height());
    }
    for (TControl* child : FControls)
        child->ApplyAnchors();
}

void TWinControl::ApplyFont() {
    TControl::ApplyFont();
    for (TControl* child : FControls)
        if (child->ParentFont())
            child->ApplyFont();
}

void TControl::NameChanged() {
    // Qt names the widgets of its own dialogs itself.
    if (FWidget && !FAdopted)
        FWidget->setObjectName(QString::fromStdString(Name()));
}

void TControl::NotifyParent() {
    if (FParent)
        FParent->ChildChanged(this);
}
