// Components and controls: ownership, names, geometry with alignment and anchors, visibility,
// focus, fonts and the click and key-press events. Each control shows itself through a native
// widget of the backend (its peer); the state and the rules are here.
//
// Texts are UTF-8 std::string.
// Event handlers are std::function members; a handler may be empty. An exception escaping a handler
// that the window system called (a user's click, a typed key, a window event) goes to
// Application->HandleException;
// when the same event is raised by program code (SetChecked, SetText, Click ...) the exception
// reaches that code, as it would in the original library.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/SysUtils.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/TabOrder.h"

class TControlPeer;
class TComponent;
class TControl;
class TWinControl;
class TForm;

class TObject {
public:
    virtual ~TObject() = default;
    // The class name of the most derived type, e.g. "TMessageForm".
    std::string ClassName() const;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
// Key is the typed character: ASCII as is, a Cyrillic letter as its Windows-1251 byte, any other
// character as '?'; control keys arrive as their codes (#8 Backspace, #13 Enter, #27 Esc, Ctrl+A..Z
// as 1..26). Set Key to 0 to drop the key, or to another character to type that one instead.
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

class EComponentError : public Exception {
    using Exception::Exception;
};

class EInvalidOperation : public Exception {
    using Exception::Exception;
};

// Ownership and names. A component owns the components created with it as owner and destroys them
// (last created first) when it is destroyed. Destroy components with Free() (or TComponentPtr), so
// that a form's OnDestroy runs while the whole object still exists; plain delete skips OnDestroy.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    void Free();

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    // Raises EComponentError "A component named %s already exists" for a duplicate among the owner's
    // components (names compare without regard to case; empty names never clash).
    void SetName(const std::string& name);
    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }

    // Owned components in creation order.
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int index) const;
    int ComponentIndex() const;
    // Case-insensitive; nullptr when there is none.
    TComponent* FindComponent(const std::string& name) const;
    // Destroys every owned component, the last created first.
    void DestroyComponents();

    bool Destroying() const { return FDestroying; }

protected:
    // Runs before destruction while the most derived object is still whole (see Free()).
    virtual void BeforeDestruction() {}
    virtual void NameChanged() {}
    void MarkDestroying() { FDestroying = true; }

private:
    friend class TApplication;
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    std::string FName;
    int FTag = 0;
    bool FDestroying = false;
    bool FBeforeDestructionDone = false;
};

// Frees a component when it goes out of scope: std::unique_ptr<TForm, TFreeComponent>.
struct TFreeComponent {
    void operator()(TComponent* component) const {
        if (component)
            component->Free();
    }
};
template <class T> using TComponentPtr = std::unique_ptr<T, TFreeComponent>;

// 0 means no limit.
struct TSizeConstraints {
    int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
};

// A visual control. Left and Top are relative to the parent's client area; for a form they are
// its position on the screen, and Width and Height its outer size.
class TControl : public TComponent {
public:
    ~TControl() override;

    // The native widget; for the backend and the test driver.
    TControlPeer* Peer() const { return FPeer.get(); }

    TWinControl* Parent() const { return FParent; }
    void SetParent(TWinControl* parent);
    // The form the control sits on (the control itself for a form); nullptr when there is none.
    TForm* ParentForm() const;

    virtual int Left() const { return FBounds.Left; }
    virtual int Top() const { return FBounds.Top; }
    virtual int Width() const { return FBounds.Width(); }
    virtual int Height() const { return FBounds.Height(); }
    void SetLeft(int value);
    void SetTop(int value);
    void SetWidth(int value);
    void SetHeight(int value);
    void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const;
    virtual int ClientWidth() const;
    virtual int ClientHeight() const;
    virtual void SetClientWidth(int value);
    virtual void SetClientHeight(int value);

    // Aligned controls are placed by their parent: alTop ones stacked from the top edge in the order
    // of their Top, each as wide as the parent's client area (less the margins when
    // AlignWithMargins); hidden ones take no room.
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign align);
    // Anchored to the right (or bottom) edge, a control keeps its distance to that edge when the
    // parent is resized: it moves, or stretches if anchored to both sides. The distance is taken
    // when the bounds are set, so set the parent's size first.
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(TAnchors anchors);
    bool AlignWithMargins() const { return FAlignWithMargins; }
    void SetAlignWithMargins(bool value);
    const TMargins& Margins() const { return FMargins; }
    void SetMargins(int left, int top, int right, int bottom);
    const TSizeConstraints& Constraints() const { return FConstraints; }
    void SetConstraints(const TSizeConstraints& constraints);
    // A label with AutoSize fits its text; other controls keep their size.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);

    // The control's own flags, not those of its parents (a form: whether it is shown).
    virtual bool Visible() const { return FVisible; }
    virtual void SetVisible(bool value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible together with all its parents.
    bool Showing() const;
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);

    // Stored only; not shown as a tooltip.
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& hint) { FHint = hint; }

    // Caption and Text are the same text, as in the original library.
    std::string Caption() const { return GetText(); }
    void SetCaption(const std::string& value) { SetText(value); }
    std::string Text() const { return GetText(); }
    void SetText(const std::string& value);

    // With ParentFont (the default) the control shows its parent's font; changing anything through
    // Font() gives the control a font of its own.
    TFont* Font();
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool value);

    TNotifyEvent OnClick;
    // Runs OnClick.
    virtual void Click();

    // Multiplies position, size and an own font by M/D.
    virtual void ChangeScale(int M, int D);

protected:
    // The position and size part of ChangeScale; a form scales its client area instead.
    virtual void ScaleBounds(int M, int D);

    // Text that the program sets, as the control keeps it: UTF-8, with invalid sequences replaced.
    static std::string ValidText(const std::string& text);

protected:
    // peer is made for this control; a peer that needs the control is made in the derived class's
    // constructor and set with SetPeer.
    TControl(TComponent* AOwner, std::unique_ptr<TControlPeer> peer);
    void SetPeer(std::unique_ptr<TControlPeer> peer);

    virtual std::string GetText() const { return FText; }
    virtual void SetTextValue(const std::string& value);
    // The text changed through SetText (not by the user).
    virtual void TextChanged() {}
    virtual void ApplyFont();
    virtual void AdjustSize() {}
    virtual void Resized() {}
    // The widget takes the control's name (tests find widgets by it).
    void NameChanged() override;
    // Places the control without touching its anchor distances or realigning its parent.
    virtual void SetBoundsInternal(int left, int top, int width, int height);
    void RememberAnchorOrigin();
    void ApplyAnchors();
    // Lets the parent place its children again after this control changed size on its own.
    void NotifyParent();
    void ApplyConstraints();

private:
    friend class TWinControl;
    friend class TForm;
    friend class TPeerEvents;

    std::unique_ptr<TControlPeer> FPeer;
    TRect FBounds;
    std::string FText;
    TWinControl* FParent = nullptr;
    TAlign FAlign = alNone;
    TAnchors FAnchors = akLeft | akTop;
    bool FAlignWithMargins = false;
    TMargins FMargins;
    TSizeConstraints FConstraints;
    bool FAutoSize = false;
    bool FVisible = true;
    bool FEnabled = true;
    std::string FHint;
    std::unique_ptr<TFont> FFont;
    bool FParentFont = true;
    bool FSyncingFont = false;
    // Bounds and parent client size when the bounds were last set by the program.
    int FAnchorLeft = 0, FAnchorTop = 0, FAnchorWidth = 0, FAnchorHeight = 0;
    int FAnchorParentWidth = -1, FAnchorParentHeight = -1;
};

// A control that can hold other controls and take the focus.
class TWinControl : public TControl {
public:
    ~TWinControl() override;

    // Child controls (Parent == this) in the order they were placed.
    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int index) const;

    // Position among the siblings in the tab order; setting it moves the control there.
    int TabOrder() const;
    void SetTabOrder(int value);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool value);

    // On a form that is not shown yet the control becomes the form's ActiveControl and gets the
    // focus when the form is shown.
    virtual void SetFocus();
    // The control has the keyboard focus now.
    bool Focused() const;
    bool CanFocus() const;

    TKeyPressEvent OnKeyPress;

    // Scales the children and the control itself by M/D.
    void ScaleBy(int M, int D);
    void ChangeScale(int M, int D) override;

    // Places aligned and anchored children again.
    void Realign();

protected:
    using TControl::TControl;

    // The area in which aligned children are placed, in client coordinates.
    virtual TRect AlignClientRect() const;
    // Runs OnKeyPress.
    virtual void KeyPress(char& Key);
    // Lays children out; a form overrides it to handle its scroll bar.
    virtual void AlignControls();
    void AlignChildren(const TRect& area);
    void Resized() override;
    void ApplyFont() override;
    void DestroyControls();
    // This control's windowed children as items of the tab rules, each numbered by its index in
    // controls: a child is a stop when it is a TabStop or, like a radio group, hands the focus to
    // inner buttons.
    std::vector<TTabItem> TabItems(std::vector<TWinControl*>& controls) const;
    virtual bool HasInnerTabStops() const { return false; }
    // The form's tab chain follows a change of the tab stops here.
    void TabOrderChanged();
    bool Aligning() const { return FAligning; }
    // Which key events reach OnKeyPress; edits and memos also get the typing replaced.
    virtual bool AcceptsTypedText() const { return false; }
    virtual void InsertTypedText(const std::string& /*text*/) {}

private:
    friend class TControl;
    friend class TForm;
    friend class TPeerEvents;

    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    // Realigns this control and then every container inside it.
    void RealignTree();
    void ChildChanged(TControl* child);

    std::vector<TControl*> FControls;
    std::vector<TWinControl*> FTabList;
    bool FTabStop = false;
    bool FAligning = false;
    int FLastClientWidth = -1, FLastClientHeight = -1;
};
