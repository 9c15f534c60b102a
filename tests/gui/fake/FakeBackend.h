// A backend without any toolkit, for testing the GUI layer's portable classes: every peer keeps in
// memory what the layer told it, text is measured by fixed rules, the screen, the focus and the
// active window are fakes, and a modal loop runs posted calls until EndModal. Tests act as the
// user through TPeerEvents, with the helpers below.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/Backend.h"
#include "platform/gui/Controls.h"

class TForm;

namespace Fake {

// The metrics: every character of a font is as wide as half its height (rounded up), a line is
// two pixels taller than the characters.
int CharWidth(int fontHeight);
int LineHeight(int fontHeight);

constexpr TRect ScreenRect{0, 0, 1024, 768};
constexpr TRect WorkArea{0, 0, 1024, 728};
// Every window gets this frame at once, whatever its border style.
constexpr int FrameLeft = 8, FrameTop = 30, FrameRight = 8, FrameBottom = 8;
constexpr int ScrollBarWidth = 17;

// TFont cannot be copied; what a peer was told of one.
struct TFontInfo {
    std::string Name;
    int Height = 0;
    TFontStyles Style = 0;
    TColor Color = 0;
    bool operator==(const TFontInfo&) const = default;
};

// What every peer was told.
class TPeerBase {
public:
    explicit TPeerBase(TControl* control) : Control(control) {}
    virtual ~TPeerBase() = default;

    TControl* Control;
    TControlPeer* Parent = nullptr;
    TRect Bounds;
    bool VisibleFlag = false;
    bool Enabled = true;
    // The text or caption as the widget holds it.
    std::string Caption;
    TFontInfo Font;
    std::string Name;
    bool TabStop = false;
    int TextCalls = 0;
    int FocusCalls = 0;
};

// Used by every peer.
void PeerDestroyed(TControlPeer* peer);
void FocusPeer(TControlPeer* peer);
bool PeerHasFocus(const TControlPeer* peer);

template <class Interface> class TPeer : public Interface, public TPeerBase {
public:
    explicit TPeer(TControl* control) : TPeerBase(control) {}
    ~TPeer() override { PeerDestroyed(this); }

    void SetParent(TControlPeer* parent) override { Parent = parent; }
    void SetBounds(const TRect& bounds) override { Bounds = bounds; }
    void SetVisible(bool value) override { VisibleFlag = value; }
    bool Showing() const override { return VisibleFlag && Parent && Parent->Showing(); }
    void SetEnabled(bool value) override { Enabled = value; }
    void SetText(const std::string& text) override {
        Caption = text;
        ++TextCalls;
    }
    void SetFont(const TFont& font) override {
        Font = TFontInfo{font.Name(), font.Height(), font.Style(), font.Color()};
    }
    void SetName(const std::string& name) override { Name = name; }
    void SetTabStop(bool value) override { TabStop = value; }
    void SetFocus() override {
        ++FocusCalls;
        FocusPeer(this);
    }
    bool HasFocus() const override { return PeerHasFocus(this); }
};

class TLabelPeer : public TPeer<::TLabelPeer> {
public:
    using TPeer::TPeer;
    void SetWordWrap(bool value) override { WordWrap = value; }
    bool WordWrap = false;
};

class TEditPeer : public TPeer<::TEditPeer> {
public:
    TEditPeer(TControl* control, bool multiLine) : TPeer(control), MultiLine(multiLine) {}
    // Reports the change, as the toolkits do for the program's changes too.
    void SetText(const std::string& text) override;
    std::string Text() const override { return Caption; }
    void SetReadOnly(bool value) override { ReadOnly = value; }
    void SetPasswordChar(char value) override { PasswordChar = value; }
    void SetMaxLength(int value) override { MaxLength = value; }
    void SelectAll() override { AllSelected = true; }
    // Replaces the text when all of it is selected, else appends; cut at MaxLength.
    void InsertText(const std::string& text) override;
    bool WordWrap() const override { return Wrap; }
    void SetWordWrap(bool value) override { Wrap = value; }

    // The user changed the text to this.
    void UserEdit(const std::string& text);

    bool MultiLine;
    bool ReadOnly = false;
    char PasswordChar = 0;
    int MaxLength = 0;
    bool AllSelected = false;
    bool Wrap = true;
};

class TButtonPeer : public TPeer<::TButtonPeer> {
public:
    using TPeer::TPeer;
    void SetDefault(bool value) override { Default = value; }
    bool Default = false;
};

class TCheckBoxPeer : public TPeer<::TCheckBoxPeer> {
public:
    using TPeer::TPeer;
    bool Checked() const override { return State; }
    void SetChecked(bool value) override { State = value; }
    // The user clicked the box.
    void UserToggle();
    bool State = false;
};

using TGroupBoxPeer = TPeer<::TControlPeer>;

class TRadioGroupPeer : public TPeer<::TRadioGroupPeer> {
public:
    using TPeer::TPeer;
    void SetItems(const std::vector<std::string>& items) override { Items = items; }
    void SetItemIndex(int index) override { ItemIndex = index; }
    void ArrangeItems(const std::vector<TRect>& bounds) override { ItemBounds = bounds; }
    // The user checked the item's button.
    void UserCheck(int index);
    std::vector<std::string> Items;
    int ItemIndex = -1;
    std::vector<TRect> ItemBounds;
};

class TPanelPeer : public TPeer<::TPanelPeer> {
public:
    using TPeer::TPeer;
    void SetBevel(TPanelBevel value) override { Bevel = value; }
    TPanelBevel Bevel = bvNone;
};

class TImagePeer : public TPeer<::TImagePeer> {
public:
    using TPeer::TPeer;
    // Every picture exists but those named "" or starting with "missing".
    bool SetPicture(const std::string& name, bool stretch, bool center) override;
    std::string Picture;
    bool Stretch = false, Center = false;
};

class TFormPeer : public TPeer<::TFormPeer> {
public:
    explicit TFormPeer(TControl* control);
    ~TFormPeer() override;

    void SetBounds(const TRect& bounds) override;
    void SetVisible(bool value) override;
    bool Showing() const override { return Shown; }
    TRect OuterBounds() const override;
    TSize ClientSize() const override { return TSize{Client.Width(), Client.Height()}; }
    void SetClientWidth(int width) override;
    void SetClientHeight(int height) override;
    void SetBorderStyle(TBorderStyle value) override { BorderStyle = value; }
    void SetIcon(const std::string& name) override { Icon = name; }
    void SetScrollBar(bool shown, int contentHeight) override;
    int ScrollBarWidth() const override { return Fake::ScrollBarWidth; }
    bool Visible() const override { return Shown; }
    void Show() override;
    void Hide() override;
    void BringToFront() override;
    bool Active() const override;
    void SetTabChain(const std::vector<TControlPeer*>& chain) override { TabChain = chain; }
    void RunModal() override;
    void EndModal() override;
    void Post(std::function<void()> call) override;
    TRect MonitorBounds() const override { return ScreenRect; }
    TRect MonitorWorkArea() const override { return WorkArea; }

    // The user resized the window to this client size.
    void UserResize(int clientWidth, int clientHeight);

    TForm* Form() const;

    // The client area on the screen.
    TRect Client{FrameLeft, FrameTop, FrameLeft, FrameTop};
    TBorderStyle BorderStyle = bsSizeable;
    std::string Icon;
    bool ScrollBarShown = false;
    int ScrollContentHeight = 0;
    bool Shown = false;
    std::vector<TControlPeer*> TabChain;
    int ModalRuns = 0;
    bool ModalEnded = false;

private:
    friend void Activate(TFormPeer* peer);
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// The peers of controls.
TPeerBase& Peer(const TControl* control);
TLabelPeer& Label(const TControl* control);
TEditPeer& Edit(const TControl* control);
TButtonPeer& Button(const TControl* control);
TCheckBoxPeer& CheckBox(const TControl* control);
TRadioGroupPeer& RadioGroup(const TControl* control);
TPanelPeer& Panel(const TControl* control);
TImagePeer& Image(const TControl* control);
TFormPeer& Form(const TControl* control);

// Back to no windows, no focus, no posted calls and no error boxes.
void Reset();
// The peer that has the keyboard focus, and its control.
TControlPeer* FocusedPeer();
TControl* FocusedControl();
// Posted calls not run yet.
size_t PendingCalls();

// Typing text as the user into control, through its OnKeyPress as the toolkits' key filters do:
// characters the handler keeps reach the widget, replaced ones are inserted, dropped ones vanish.
void Type(TWinControl* control, const std::string& text);

// Messages of the error boxes shown so far (each one closed by pressing its OK button as soon as
// its modal loop has nothing else to do); taking them clears the list.
std::vector<std::string> TakeErrorBoxes();
const std::vector<std::string>& ErrorBoxes();

// What a modal loop of another form does when no posted call is left: return true after acting
// (e.g. pressing a button). Without a handler, or when it returns false, the loop is stuck: the test
// fails and the loop ends.
void SetIdleHandler(std::function<bool(TForm* modalForm)> handler);

// Calls of ActiveFormChanged the fake made.
int ActivationReports();

} // namespace Fake
