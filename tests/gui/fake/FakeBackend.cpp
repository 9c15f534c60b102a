/*
 * Implements an in-memory window system for the GUI layer's tests. One static state holds the
 * posted-call queue, the focused peer, the z-order of shown form peers, the recorded error box
 * messages and the idle handler. Form peers join the z-order when shown and report activation
 * changes through TPeerEvents::ActiveFormChanged. Posted calls run in order from Backend::Run,
 * Backend::ProcessMessages or a form's RunModal. When its queue is empty, RunModal closes error
 * boxes itself or asks the idle handler for a step. Text is measured with fixed character and line
 * sizes, and Type feeds keystrokes through a control's key filter.
 */
#include "tests/gui/fake/FakeBackend.h"

#include <algorithm>
#include <cstdlib>
#include <deque>

#include <gtest/gtest.h>

#include "platform/base/Cp1251.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"

namespace Fake {

namespace {

// A call waiting in the queue. Owned marks calls posted through a form peer; such a call is
// dropped unrun once the form's FAlive token has expired, so it never reaches a destroyed form.
// Calls posted through Backend::Post are not owned and always run.
struct TPosted {
    std::weak_ptr<bool> Alive;
    bool Owned = false;
    std::function<void()> Call;
};

struct TState {
    std::deque<TPosted> Queue;
    TControlPeer* Focus = nullptr;
    // Visible windows, the topmost (active) last.
    std::vector<TFormPeer*> ZOrder;
    std::vector<std::string> ErrorBoxes;
    std::function<bool(TForm*)> IdleHandler;
    // Counts every ActiveFormChanged the fake sends, so tests can compare it with what the screen
    // passed on.
    int ActivationReports = 0;
    bool Quit = false;
    bool ShutDown = false;
};

// Never destroyed: forms that outlive a test go with the application object at exit, after
// every other static object.
TState& State() {
    static auto* state = new TState;
    return *state;
}

TFormPeer* ActivePeer() {
    // The topmost shown form is the active one; with no shown form there is none.
    return State().ZOrder.empty() ? nullptr : State().ZOrder.back();
}

void ReportActivation() {
    ++State().ActivationReports;
    TPeerEvents::ActiveFormChanged();
}

// Runs the oldest posted call whose window still exists; false when there was none.
bool RunOnePosted() {
    auto& queue = State().Queue;
    while (!queue.empty()) {
        // The call is moved out and popped before it runs, so it may post more calls or start a
        // nested modal loop that drains the same queue.
        TPosted posted = std::move(queue.front());
        queue.pop_front();
        if (posted.Owned && posted.Alive.expired())
            continue;
        posted.Call();
        return true;
    }
    return false;
}

// Walks up the Parent links from peer. A parent that is not a TPeerBase ends the walk, as does the
// top.
bool IsInside(const TControlPeer* peer, const TControlPeer* window) {
    for (const TControlPeer* p = peer; p;) {
        if (p == window)
            return true;
        const auto* base = dynamic_cast<const TPeerBase*>(p);
        p = base ? base->Parent : nullptr;
    }
    return false;
}

// Counts the characters of UTF-8 text.
int Chars(const std::string& text) {
    return static_cast<int>(Utf8Length(text));
}

// Aborts the process when the control's peer is missing or of another type, so a test asking for
// the wrong kind of peer stops at once.
template <class T> T& PeerAs(const TControl* control) {
    auto* peer = dynamic_cast<T*>(control->Peer());
    if (!peer)
        std::abort();
    return *peer;
}

} // namespace

// Moves peer to the top of the z-order. A peer that was already on top sends no report. Otherwise
// the old active window's report comes first. The first window shown gives one report, and raising
// a over b gives two.
void Activate(TFormPeer* peer) {
    auto& z = State().ZOrder;
    TFormPeer* previous = ActivePeer();
    std::erase(z, peer);
    z.push_back(peer);
    if (previous == peer)
        return;
    // As the window system does: the window losing the activation reports, then the one gaining it.
    if (previous)
        ReportActivation();
    ReportActivation();
}

int CharWidth(int fontHeight) {
    // Half the absolute height, rounded up: height -13 gives 7, height 12 gives 6.
    return (std::abs(fontHeight) + 1) / 2;
}

int LineHeight(int fontHeight) {
    // Height -13 gives 15 pixels a line.
    return std::abs(fontHeight) + 2;
}

// Called from every peer's destructor so the focus never points at a freed peer.
void PeerDestroyed(TControlPeer* peer) {
    if (State().Focus == peer)
        State().Focus = nullptr;
}

void FocusPeer(TControlPeer* peer) {
    // A peer that is hidden, or whose parent chain is not shown, cannot take the focus; the
    // request is ignored and the old focus stays.
    if (!peer->Showing())
        return;
    State().Focus = peer;
    auto* control = dynamic_cast<TWinControl*>(dynamic_cast<TPeerBase*>(peer)->Control);
    // No focus event is sent to a control that is being destroyed.
    if (control && !control->Destroying())
        TPeerEvents::FocusEntered(control);
}

bool PeerHasFocus(const TControlPeer* peer) {
    return State().Focus == peer;
}

// ---------------------------------------------------------------------------------------------
// Controls

void TEditPeer::SetText(const std::string& text) {
    // TextCalls counts every call, but TextEdited goes out only when the text really changed and
    // the control is still alive. Any call drops an all-selected state.
    const bool changed = text != Caption;
    Caption = text;
    ++TextCalls;
    AllSelected = false;
    if (changed && !Control->Destroying())
        TPeerEvents::TextEdited(static_cast<TCustomEdit*>(Control));
}

void TEditPeer::InsertText(const std::string& text) {
    // With all text selected the typed text replaces it; otherwise it is appended.
    std::string result = AllSelected ? text : Caption + text;
    AllSelected = false;
    // A MaxLength of 0 or less means no limit.
    if (MaxLength > 0 && Chars(result) > MaxLength)
        result.resize(static_cast<size_t>(MaxLength));
    // Nothing is reported when typing left the text as it was, for example when it was already at
    // the limit.
    if (result == Caption)
        return;
    Caption = result;
    TPeerEvents::TextEdited(static_cast<TCustomEdit*>(Control));
}

void TEditPeer::UserEdit(const std::string& text) {
    // Unlike SetText, this always reports, even when the text is unchanged.
    Caption = text;
    TPeerEvents::TextEdited(static_cast<TCustomEdit*>(Control));
}

void TCheckBoxPeer::UserToggle() {
    State = !State;
    TPeerEvents::Toggled(static_cast<TCheckBox*>(Control));
}

void TRadioGroupPeer::UserCheck(int index) {
    ItemIndex = index;
    TPeerEvents::ItemClicked(static_cast<TRadioGroup*>(Control), index);
}

bool TImagePeer::SetPicture(const std::string& name, bool stretch, bool center) {
    Picture = name;
    Stretch = stretch;
    Center = center;
    // The picture loads unless the name is empty or starts with "missing".
    return !name.empty() && !name.starts_with("missing");
}

// ---------------------------------------------------------------------------------------------
// Forms

TFormPeer::TFormPeer(TControl* control) : TPeer(control) {}

TFormPeer::~TFormPeer() {
    auto& z = State().ZOrder;
    // This is checked before the erase, because afterwards ActivePeer is the next window.
    const bool wasActive = ActivePeer() == this;
    std::erase(z, this);
    if (State().Focus && IsInside(State().Focus, this))
        State().Focus = nullptr;
    // Only one report is sent, for the window that takes over. None is sent when no window is
    // left.
    if (wasActive && ActivePeer())
        ReportActivation();
}

TForm* TFormPeer::Form() const {
    auto* form = static_cast<TForm*>(Control);
    // Null while the form is being destroyed, so no event handler runs on a dying form.
    return form->Destroying() ? nullptr : form;
}

TRect TFormPeer::OuterBounds() const {
    // The outer rectangle is the client area grown by the fixed frame on each side.
    return TRect{Client.Left - FrameLeft, Client.Top - FrameTop, Client.Right + FrameRight,
                 Client.Bottom + FrameBottom};
}

void TFormPeer::SetBounds(const TRect& bounds) {
    Bounds = bounds;
    const int left = bounds.Left + FrameLeft, top = bounds.Top + FrameTop;
    // Bounds 10,20 with size 336x278 give the client 18,50 with size 320x240. A size smaller than
    // the frame gives an empty client, never a negative one.
    Client = TRect{left, top, left + std::max(0, bounds.Width() - FrameLeft - FrameRight),
                   top + std::max(0, bounds.Height() - FrameTop - FrameBottom)};
}

void TFormPeer::SetClientWidth(int width) {
    // The client keeps its left edge and the outer bounds grow around it.
    Client.Right = Client.Left + width;
    Bounds = OuterBounds();
}

void TFormPeer::SetClientHeight(int height) {
    Client.Bottom = Client.Top + height;
    Bounds = OuterBounds();
}

void TFormPeer::SetVisible(bool value) {
    VisibleFlag = value;
    if (value)
        Show();
    else
        Hide();
}

void TFormPeer::SetScrollBar(bool shown, int contentHeight) {
    ScrollBarShown = shown;
    ScrollContentHeight = contentHeight;
}

void TFormPeer::Show() {
    // Showing a shown form only raises it. No second Shown event is sent.
    if (Shown) {
        BringToFront();
        return;
    }
    Shown = true;
    if (TForm* form = Form())
        TPeerEvents::Shown(form);
    // This is checked again because the Shown handler may have hidden the form.
    if (Shown)
        Activate(this);
}

void TFormPeer::Hide() {
    if (!Shown)
        return;
    Shown = false;
    // The order matters: the window leaves the z-order and drops the focus before Hidden runs, so
    // handlers already see it gone. The activation report comes last.
    const bool wasActive = ActivePeer() == this;
    std::erase(State().ZOrder, this);
    if (State().Focus && IsInside(State().Focus, this))
        State().Focus = nullptr;
    if (TForm* form = Form())
        TPeerEvents::Hidden(form);
    if (wasActive)
        ReportActivation();
}

void TFormPeer::BringToFront() {
    // A hidden form is not raised, since it is not in the z-order.
    if (Shown)
        Activate(this);
}

bool TFormPeer::Active() const {
    return ActivePeer() == this;
}

void TFormPeer::RunModal() {
    ++ModalRuns;
    ModalEnded = false;
    TFormPeer* previous = ActivePeer();
    // A weak token of the previous window, so it is reactivated only if it still exists when the
    // loop ends.
    const std::weak_ptr<bool> previousAlive = previous ? previous->FAlive : std::weak_ptr<bool>();
    Show();
    // Each turn does one thing, in this order: a posted call, then an error box closing itself,
    // then the idle handler. When none of these applies, the test fails and the loop is left so it
    // cannot hang.
    while (!ModalEnded) {
        if (RunOnePosted())
            continue;
        TForm* form = Form();
        if (auto* box = dynamic_cast<TErrorBox*>(form)) {
            const TComponent* message = box->FindComponent("Message");
            // The message is taken from the box's "Message" control, or recorded as empty when the
            // box has none.
            State().ErrorBoxes.push_back(message ? static_cast<const TControl*>(message)->Caption() : "");
            if (auto* ok = dynamic_cast<TControl*>(box->FindComponent("OK")))
                TPeerEvents::Clicked(ok);
            continue;
        }
        if (form && State().IdleHandler && State().IdleHandler(form))
            continue;
        ADD_FAILURE() << "The modal loop of " << (form ? form->ClassName() : "a form")
                      << " has nothing left to do and was ended";
        break;
    }
    Hide();
    // This restores the window that was active before, as the window system does after a modal
    // dialog.
    if (previous && previous != this && !previousAlive.expired() && previous->Shown)
        Activate(previous);
}

void TFormPeer::EndModal() {
    // This only raises the flag. The loop sees it after the current call returns.
    ModalEnded = true;
}

void TFormPeer::Post(std::function<void()> call) {
    // The call is tied to this form's FAlive token, so it is dropped if the form goes first.
    State().Queue.push_back(TPosted{FAlive, true, std::move(call)});
}

void TFormPeer::UserResize(int clientWidth, int clientHeight) {
    // Acts as the user dragging the frame: the client size is set, the outer bounds follow, and
    // Resized is reported.
    Client.Right = Client.Left + clientWidth;
    Client.Bottom = Client.Top + clientHeight;
    Bounds = OuterBounds();
    if (TForm* form = Form())
        TPeerEvents::Resized(form);
}

// ---------------------------------------------------------------------------------------------
// Tests' access

TPeerBase& Peer(const TControl* control) {
    return PeerAs<TPeerBase>(control);
}
TLabelPeer& Label(const TControl* control) {
    return PeerAs<TLabelPeer>(control);
}
TEditPeer& Edit(const TControl* control) {
    return PeerAs<TEditPeer>(control);
}
TButtonPeer& Button(const TControl* control) {
    return PeerAs<TButtonPeer>(control);
}
TCheckBoxPeer& CheckBox(const TControl* control) {
    return PeerAs<TCheckBoxPeer>(control);
}
TRadioGroupPeer& RadioGroup(const TControl* control) {
    return PeerAs<TRadioGroupPeer>(control);
}
TPanelPeer& Panel(const TControl* control) {
    return PeerAs<TPanelPeer>(control);
}
TImagePeer& Image(const TControl* control) {
    return PeerAs<TImagePeer>(control);
}
TFormPeer& Form(const TControl* control) {
    return PeerAs<TFormPeer>(control);
}

void Reset() {
    // Clears the queue, the focus, the error boxes, the idle handler, the report count and a
    // pending quit, so each test starts quiet.
    TState& state = State();
    state.Queue.clear();
    state.Focus = nullptr;
    state.ErrorBoxes.clear();
    state.IdleHandler = nullptr;
    state.ActivationReports = 0;
    state.Quit = false;
}

TControlPeer* FocusedPeer() {
    return State().Focus;
}

TControl* FocusedControl() {
    const auto* peer = dynamic_cast<const TPeerBase*>(State().Focus);
    return peer ? peer->Control : nullptr;
}

size_t PendingCalls() {
    return State().Queue.size();
}

void Type(TWinControl* control, const std::string& text) {
    // Null when the control is no edit; typing then reaches no widget, though the key handler
    // still sees each key.
    auto* edit = dynamic_cast<TEditPeer*>(control->Peer());
    // The widget's own typing, which a read-only widget ignores.
    auto typeNatively = [edit](const std::string& typed) {
        if (edit && !edit->ReadOnly)
            edit->InsertText(typed);
    };
    // Without a key filter the whole text goes in at once.
    if (!TPeerEvents::FiltersKeys(control)) {
        typeNatively(text);
        return;
    }
    for (size_t i = 0; i < text.size();) {
        char32_t codePoint = 0;
        size_t length = DecodeUtf8(text, i, codePoint);
        // An invalid UTF-8 byte counts as one U+FFFD character, so the loop always advances.
        if (length == 0) {
            codePoint = 0xFFFD;
            length = 1;
        }
        const std::string typed = text.substr(i, length);
        i += length;
        const int byte = CodePointToCp1251(codePoint);
        // A character with no CP1251 byte reaches the handler as '?'.
        const char original = byte < 0 ? '?' : static_cast<char>(byte);
        char key = original;
        // A handler that refuses the key, or sets it to 0, drops the character.
        if (!TPeerEvents::KeyPress(control, key) || key == 0)
            continue;
        // An unchanged key types the original UTF-8 text, so characters outside CP1251 survive. A
        // changed key is converted back from CP1251 and inserted through the layer, which bypasses
        // the read-only check.
        if (key == original) {
            typeNatively(typed);
        } else {
            std::string replacement;
            AppendUtf8(replacement, Cp1251ToCodePoint(static_cast<unsigned char>(key)));
            TPeerEvents::InsertTypedText(control, replacement);
        }
    }
}

std::vector<std::string> TakeErrorBoxes() {
    // Returns the list and leaves it empty.
    return std::exchange(State().ErrorBoxes, {});
}

const std::vector<std::string>& ErrorBoxes() {
    return State().ErrorBoxes;
}

void SetIdleHandler(std::function<bool(TForm*)> handler) {
    State().IdleHandler = std::move(handler);
}

int ActivationReports() {
    return State().ActivationReports;
}

} // namespace Fake

// ---------------------------------------------------------------------------------------------
// The factories and the window system

std::unique_ptr<TLabelPeer> CreateLabelPeer(TControl* control) {
    return std::make_unique<Fake::TLabelPeer>(control);
}

std::unique_ptr<TEditPeer> CreateEditPeer(TCustomEdit* control, bool multiLine) {
    return std::make_unique<Fake::TEditPeer>(control, multiLine);
}

std::unique_ptr<TButtonPeer> CreateButtonPeer(TWinControl* control) {
    return std::make_unique<Fake::TButtonPeer>(control);
}

std::unique_ptr<TCheckBoxPeer> CreateCheckBoxPeer(TCheckBox* control) {
    return std::make_unique<Fake::TCheckBoxPeer>(control);
}

std::unique_ptr<TControlPeer> CreateGroupBoxPeer(TWinControl* control) {
    return std::make_unique<Fake::TGroupBoxPeer>(control);
}

std::unique_ptr<TRadioGroupPeer> CreateRadioGroupPeer(TRadioGroup* control) {
    return std::make_unique<Fake::TRadioGroupPeer>(control);
}

std::unique_ptr<TPanelPeer> CreatePanelPeer(TWinControl* control) {
    return std::make_unique<Fake::TPanelPeer>(control);
}

std::unique_ptr<TImagePeer> CreateImagePeer(TControl* control) {
    return std::make_unique<Fake::TImagePeer>(control);
}

std::unique_ptr<TFormPeer> CreateFormPeer(TForm* form) {
    return std::make_unique<Fake::TFormPeer>(form);
}

namespace Backend {

void Initialize() {}

void Shutdown() {}

bool Exists() {
    return true;
}

void Run() {
    Fake::TState& state = Fake::State();
    // Posted calls run until Quit is requested. An empty queue before that fails the test rather
    // than hanging.
    while (!state.Quit)
        if (!Fake::RunOnePosted()) {
            ADD_FAILURE() << "The message loop has nothing left to do and was ended";
            break;
        }
    // The flag is cleared so a later Run starts again.
    state.Quit = false;
}

void Quit() {
    Fake::State().Quit = true;
}

void ProcessMessages() {
    // Runs calls until the queue is empty, including those that the calls themselves post.
    while (Fake::RunOnePosted()) {
    }
}

void Post(std::function<void()> call) {
    Fake::State().Queue.push_back(Fake::TPosted{{}, false, std::move(call)});
}

TForm* ActiveForm() {
    Fake::TFormPeer* peer = Fake::ActivePeer();
    // Null when no form is shown or the top one is being destroyed.
    return peer ? peer->Form() : nullptr;
}

TRect ScreenBounds() {
    return Fake::ScreenRect;
}

TRect ScreenWorkArea() {
    return Fake::WorkArea;
}

TRect DesktopBounds() {
    return Fake::ScreenRect;
}

// Each line on its own; with wrapWidth, words (split at spaces) fill a line while they fit, and a
// word wider than the line stands alone. The width is that of the widest line.
TSize TextExtent(const TFont& font, const std::string& text, int wrapWidth) {
    // With font height 12, each character is 6 wide and a line is 14 high. "ab cd ef" wrapped at
    // 30 fits "ab cd" (5 characters, 30 pixels, not over 30) and puts "ef" on a second line,
    // giving 30x28.
    const int charWidth = Fake::CharWidth(font.Height());
    int width = 0, lines = 0;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A wrap width of 0 or less means no wrapping.
        if (wrapWidth <= 0) {
            width = std::max(width, Fake::Chars(line) * charWidth);
            ++lines;
        } else {
            std::vector<std::string> words;
            for (size_t from = 0;;) {
                const size_t space = line.find(' ', from);
                words.push_back(line.substr(from, space == std::string::npos ? std::string::npos : space - from));
                if (space == std::string::npos)
                    break;
                from = space + 1;
            }
            std::string current;
            bool empty = true;
            for (const std::string& word : words) {
                const std::string joined = empty ? word : current + " " + word;
                // The first word of a line is always placed, even when it is wider than the line.
                if (!empty && Fake::Chars(joined) * charWidth > wrapWidth) {
                    width = std::max(width, Fake::Chars(current) * charWidth);
                    ++lines;
                    current = word;
                } else {
                    current = joined;
                }
                empty = false;
            }
            width = std::max(width, Fake::Chars(current) * charWidth);
            ++lines;
        }
        // A trailing newline yields one more, empty line, and empty text still measures as one
        // line.
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return TSize{width, lines * Fake::LineHeight(font.Height())};
}

int LineHeight(const TFont& font) {
    return Fake::LineHeight(font.Height());
}

std::string ProgramFile() {
    return "/opt/krsettings/krsettings";
}

} // namespace Backend
