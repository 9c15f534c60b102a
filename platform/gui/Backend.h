// What a backend gives the GUI layer: one native widget (a peer) per control, and the window
// system's services. The portable classes keep the state and the rules; a peer only shows them and
// reports what the user did through TPeerEvents. Toolkit-free: a backend (platform/gui/qt, ...)
// implements it, nothing above the layer uses it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/Graphics.h"

class TControl;
class TWinControl;
class TCustomEdit;
class TCheckBox;
class TRadioGroup;
class TForm;

// The native widget of one control. Bounds are in the parent's client area.
class TControlPeer {
public:
    virtual ~TControlPeer() = default;
    // Into the client area of parent (nullptr: out of every window, hidden).
    virtual void SetParent(TControlPeer* parent) = 0;
    virtual void SetBounds(const TRect& bounds) = 0;
    virtual void SetVisible(bool value) = 0;
    // Shown on the screen: visible together with every window it lies in.
    virtual bool Showing() const = 0;
    virtual void SetEnabled(bool value) = 0;
    // The caption or text as the control shows it; a label's and a button's "&" marks the accelerator.
    virtual void SetText(const std::string& text) = 0;
    // The font the control shows its text in (its own, or its parent's when it has none).
    virtual void SetFont(const TFont& font) = 0;
    // Tests find controls by name.
    virtual void SetName(const std::string& name) = 0;
    // Focus, for windowed controls.
    virtual void SetTabStop(bool /*value*/) {}
    virtual void SetFocus() {}
    virtual bool HasFocus() const { return false; }
};

class TLabelPeer : public TControlPeer {
public:
    virtual void SetWordWrap(bool value) = 0;
};

// Edits and memos. The text is the widget's: the user changes it.
class TEditPeer : public TControlPeer {
public:
    virtual std::string Text() const = 0;
    virtual void SetReadOnly(bool value) = 0;
    // 0: the text is shown; otherwise each character shows as this one (a Windows-1251 byte).
    virtual void SetPasswordChar(char value) = 0;
    // 0: no limit.
    virtual void SetMaxLength(int value) = 0;
    virtual void SelectAll() = 0;
    // Replaces the selection, as typing does.
    virtual void InsertText(const std::string& text) = 0;
    virtual bool WordWrap() const { return false; }
    virtual void SetWordWrap(bool /*value*/) {}
};

class TButtonPeer : public TControlPeer {
public:
    virtual void SetDefault(bool value) = 0;
};

class TCheckBoxPeer : public TControlPeer {
public:
    virtual bool Checked() const = 0;
    // Shows the state without reporting a click.
    virtual void SetChecked(bool value) = 0;
};

class TRadioGroupPeer : public TControlPeer {
public:
    virtual void SetItems(const std::vector<std::string>& items) = 0;
    // Shows the item checked (-1: none) without reporting a click; keyboard focus goes to it.
    virtual void SetItemIndex(int index) = 0;
    // Where the items' buttons go, in the group's coordinates.
    virtual void ArrangeItems(const std::vector<TRect>& bounds) = 0;
};

class TPanelPeer : public TControlPeer {
public:
    virtual void SetBevel(TPanelBevel value) = 0;
};

class TImagePeer : public TControlPeer {
public:
    // By resource name (see TImage::SetPicture); false when there is no such picture.
    virtual bool SetPicture(const std::string& name, bool stretch, bool center) = 0;
};

// A top-level window. Its bounds are the outer ones on the screen, frame included once the window
// system has framed it; the children lie in its client area (less the scroll bar when shown).
class TFormPeer : public TControlPeer {
public:
    virtual TRect OuterBounds() const = 0;
    virtual TSize ClientSize() const = 0;
    // Keeps the position and the other side; the client area gets this width (height), which stays
    // the client's when the window system's frame arrives. SetBounds sets an outer size, which
    // stays outer.
    virtual void SetClientWidth(int width) = 0;
    virtual void SetClientHeight(int height) = 0;
    virtual void SetBorderStyle(TBorderStyle value) = 0;
    virtual void SetIcon(const std::string& name) = 0;
    // A vertical scroll bar over content of this height; its width comes off the client area.
    virtual void SetScrollBar(bool shown, int contentHeight) = 0;
    virtual int ScrollBarWidth() const = 0;
    virtual bool Visible() const = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void BringToFront() = 0;
    virtual bool Active() const = 0;
    // The controls Tab walks through, in order.
    virtual void SetTabChain(const std::vector<TControlPeer*>& chain) = 0;
    // Shows the window modally and returns when EndModal is called (or the loop is ended).
    virtual void RunModal() = 0;
    virtual void EndModal() = 0;
    // Runs call once the current event has been handled, unless the window is gone by then.
    virtual void Post(std::function<void()> call) = 0;
    // The monitor the window lies on: whole and without task bars.
    virtual TRect MonitorBounds() const = 0;
    virtual TRect MonitorWorkArea() const = 0;
};

// The peers, each for its control.
std::unique_ptr<TLabelPeer> CreateLabelPeer(TControl* control);
std::unique_ptr<TEditPeer> CreateEditPeer(TCustomEdit* control, bool multiLine);
std::unique_ptr<TButtonPeer> CreateButtonPeer(TWinControl* control);
std::unique_ptr<TCheckBoxPeer> CreateCheckBoxPeer(TCheckBox* control);
std::unique_ptr<TControlPeer> CreateGroupBoxPeer(TWinControl* control);
std::unique_ptr<TRadioGroupPeer> CreateRadioGroupPeer(TRadioGroup* control);
std::unique_ptr<TPanelPeer> CreatePanelPeer(TWinControl* control);
std::unique_ptr<TImagePeer> CreateImagePeer(TControl* control);
std::unique_ptr<TFormPeer> CreateFormPeer(TForm* form);

// The window system.
namespace Backend {
// Makes the toolkit ready (once).
void Initialize();
// Ends what Initialize started; last of all, while the toolkit's own static objects still exist.
void Shutdown();
// Whether the toolkit is there (not yet, or no longer, at the ends of the program).
bool Exists();
// The message loop, until Quit.
void Run();
void Quit();
void ProcessMessages();
// Runs call from the message loop once the current event has been handled.
void Post(std::function<void()> call);
// The form whose window is active, or nullptr.
TForm* ActiveForm();
// The primary screen, whole and without task bars; the whole desktop.
TRect ScreenBounds();
TRect ScreenWorkArea();
TRect DesktopBounds();
// The extent of text in font: one line per "\n"; with wrapWidth > 0 words wrap at that width.
TSize TextExtent(const TFont& font, const std::string& text, int wrapWidth = 0);
// The height of a line in font.
int LineHeight(const TFont& font);
// The full path of the running program, as the window system knows it.
std::string ProgramFile();
} // namespace Backend

// What the user did, reported by the peers to the controls.
class TPeerEvents {
public:
    // A typed character (see TKeyPressEvent): false when the handler raised. Key 0 drops the key.
    static bool KeyPress(TWinControl* control, char& key);
    // Whether typed text goes through KeyPress; and where a replacement character goes.
    static bool FiltersKeys(const TWinControl* control);
    static void InsertTypedText(TWinControl* control, const std::string& text);
    static void TextEdited(TCustomEdit* control);
    static void Clicked(TControl* control);
    static void Toggled(TCheckBox* control);
    static void ItemClicked(TRadioGroup* control, int index);
    static void FocusEntered(TWinControl* control);
    // Form windows.
    static void Shown(TForm* form);
    static void Hidden(TForm* form);
    static void CloseRequested(TForm* form);
    static void Escape(TForm* form);
    // Enter: true when a button took it.
    static bool Enter(TForm* form);
    static void Resized(TForm* form);
    // The window system's frame arrived later than the bounds were set, and other than assumed.
    static void FrameArrived(TForm* form);
    static void ActiveFormChanged();
};
