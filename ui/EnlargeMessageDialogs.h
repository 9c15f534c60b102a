// Makes the library's message dialogs and its input dialog readable: each time one of them becomes
// the active form it is scaled to the configured font, given that font and centred again.
//
// The unit installs itself when the program starts (before main) and removes itself when the
// program ends (after main returns), so the main window, destroyed at the end of main, goes first.
#pragma once

#include <string>

#include "platform/gui/Controls.h"

class TForm;

// Read at every adjustment; the program sets them before its first window appears.
extern int MsgDlgFontSize;          // points; 12 until set
extern std::string MsgDlgFontName;  // "Arial" until set
extern bool MsgDlgFontBold;         // true: the font becomes bold; false: the style stays
extern bool MsgDlgCenterOnMainForm; // true: centre over the main form when there is one

// The handler object of the screen's active-form notification.
class TEnlargeMsgDlg : public TObject {
public:
    // Adjusts the active form when it is a message dialog (class "TMessageForm", Tag 0) or the
    // library's input dialog (class "TForm", no name, exactly four controls).
    void ActiveFormChange(TObject* Sender);
    // Scales the dialog to the configured font, gives it that font and centres it.
    static void EnlargeDialog(TForm* form);
};

// The installed handler object; nullptr once the unit has been finalised.
TEnlargeMsgDlg* EnlargeMsgDlg();

// Unit start and end, run automatically; exposed so that tests can check them.
// Initialization creates the object and registers it as the screen's active-form handler
// (replacing any other); Finalization clears the handler, whatever it is, frees the object and
// clears MsgDlgFontName.
void EnlargeMessageDialogsInitialization();
void EnlargeMessageDialogsFinalization();
