// Driving the GUI layer as a user does, for the tests: the event loop, keys and clicks, and what
// the window system shows. Each backend provides these functions over its own toolkit, so that the
// same tests run against every backend; nothing here names a toolkit type.
//
// Controls are those of the GUI layer; a form is a window. "Shown" means what the native control
// shows now, which may differ from the control's own state (a password edit shows its mask, a
// control in a disabled container is shown disabled).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/Controls.h"
#include "platform/gui/Graphics.h"

class TForm;
class TButton;
class TRadioGroup;

namespace TestDriver {

// ---------------------------------------------------------------------------------------------
// Start and event loop

// Creates the toolkit's application object from the program's arguments, taking out the toolkit's
// own options (headless unless the environment says otherwise), and starts the GUI layer; call it
// once at the start of the test program. argc must live until Shutdown.
void Initialize(int& argc, char** argv);
// Destroys the toolkit's application object; call it at the end of the test program, while the
// toolkit's own static objects still exist.
void Shutdown();

// Runs pending events (posted calls, timers due) for about ms milliseconds.
void ProcessEvents(int ms = 20);
// Runs events until condition() holds or timeoutMs is up; returns condition().
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);
// Runs action from a fresh event of the loop, after delayMs: not inside the caller, so that it may
// open modal windows of its own.
void Post(std::function<void()> action, int delayMs = 0);
// Runs tick every intervalMs from the event loop, also inside modal loops, for the rest of the run.
void StartTicker(int intervalMs, std::function<void()> tick);

// ---------------------------------------------------------------------------------------------
// Input as a user

enum class TKey {
    Enter,
    KeypadEnter,
    Escape,
    Tab,
    Backspace,
    Space,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    A,
    C,
    V,
    X,
    Z,
    F4,
};

enum TShiftKey : unsigned { ssShift = 1, ssCtrl = 2, ssAlt = 4 };
using TShift = unsigned; // a set of TShiftKey bits

// One press and release of key with the shift keys held, to target's native control, or with
// target nullptr to the control that has the focus (else the active window). Shift+Tab goes back.
// False when there was nothing to send it to.
bool PressKey(TWinControl* target, TKey key, TShift shift = 0);
// One key press and release per character of utf8, any script, to target (nullptr: as PressKey).
bool TypeText(TWinControl* target, const std::string& utf8);
// A click with the mouse: a button is pressed, a check box toggles. Synchronous: its handlers, and
// any modal window they open, run before it returns.
void Click(TControl* control);
// A click on the radio button of item index.
void ClickItem(TRadioGroup* group, int index);
// Gives control the focus as a mouse click into it would.
void Focus(TWinControl* control);

// ---------------------------------------------------------------------------------------------
// Focus and tab order

// The control whose native control has the keyboard focus; for one of a radio group's buttons the
// group. nullptr when nothing, or nothing of a control, has it.
TWinControl* FocusedControl();
// The item of group whose button has the focus, or -1.
int FocusedItem(const TRadioGroup* group);
// The control that Tab moves the focus to from control (a radio group for its buttons); nullptr
// when there is none.
TWinControl* NextTabStop(const TWinControl* control);

// ---------------------------------------------------------------------------------------------
// What a control shows

// The text the native control shows: an edit its text (a password edit its mask), a memo its lines
// joined by "\n", a label its caption without accelerator marks ("&&" shows as "&"); buttons, check
// boxes and group boxes keep their "&"; a form its window title.
std::string ShownText(const TControl* control);
// Enabled as shown: false inside a disabled container too.
bool ShownEnabled(const TControl* control);
// A label (or a message dialog's text) shows its text literally, never as markup.
bool ShownAsPlainText(const TControl* control);

struct TShownFont {
    // The face the control asks for, after the layer's substitutions.
    std::string Family;
    int PixelHeight = 0;
    bool Bold = false;
    bool Italic = false;
    TColor Color = clBlack;
};
TShownFont ShownFont(const TControl* control);
// The face the window system actually draws font with (a stand-in when the named one is missing).
std::string ResolvedFamily(const TFont& font);

// Width of text in pixels in the control's shown font.
int TextWidth(const TControl* control, const std::string& text);
// Height of a line of text in the control's shown font.
int LineHeight(const TControl* control);
// The width the control's caption takes from its left edge, with what the control draws beside
// it: a check box's indicator and its gap, a button's margins on both sides; a label or group box
// the text alone. -1 for a control that shows no caption.
int CaptionRoom(const TControl* control);

// A radio group's items as shown: caption, checked state, the width of the item's button and the
// room its caption takes there (indicator, gap and text).
std::string ShownItemText(const TRadioGroup* group, int index);
bool ShownItemChecked(const TRadioGroup* group, int index);
int ItemWidth(const TRadioGroup* group, int index);
int ItemCaptionRoom(const TRadioGroup* group, int index);

// The button is drawn and acts as the default one (Enter from anywhere in its window presses it).
bool ShownDefault(const TButton* button);
// The button becomes the default one while it has the focus.
bool DefaultWhenFocused(const TButton* button);

// Whether the native control of control still exists; the probe stays valid after control is gone.
std::function<bool()> NativeExistsProbe(const TControl* control);

// ---------------------------------------------------------------------------------------------
// Windows

// The shown modal form on top, or nullptr.
TForm* ActiveModalForm();
// The form that is the active window, or nullptr (also for a window of no form).
TForm* ActiveWindowForm();
// Asks the window system to make form the active window.
void Activate(TForm* form);
// Closes form as its window's close box does.
void CloseByWindow(TForm* form);
// Ends the modal loop of form at once as Cancel, asking no handler (for a window nobody expects).
void DismissModal(TForm* form);
// "message" (the message dialog), "input" (the input dialog), "error" (the application's error
// report), "" for any other form.
std::string DialogKind(const TForm* form);
// The icon a message dialog shows: "warning", "error", "information", "question"; "" for none.
std::string DialogIcon(const TForm* form);

// Width and height of each picture the form's window icon provides.
std::vector<std::pair<int, int>> WindowIconSizes(const TForm* form);

// The form's client area and its whole window with the frame, in screen coordinates, as the window
// system has them (the frame as the window manager states it where it does).
TRect ShownClientBounds(const TForm* form);
TRect ShownOuterBounds(const TForm* form);
// The least and largest client size the window allows; 0 where there is no limit.
TSizeConstraints ShownClientSizeLimits(const TForm* form);
// Windows are framed by a window manager (not so headless); tests of frames need one.
bool HasWindowManager();
// The window manager has stated the frame of the shown form.
bool WindowFramed(const TForm* form);
// The primary screen's area without task bars, as the window system reports it.
TRect ShownWorkArea();

struct TShownScrollBar {
    bool Visible = false;
    // The scroll range: how far the content reaches beyond the view.
    int Maximum = 0;
    // The bar's width, shown or not.
    int Width = 0;
};
// The form's vertical scroll bar.
TShownScrollBar ShownVertScrollBar(const TForm* form);

} // namespace TestDriver
