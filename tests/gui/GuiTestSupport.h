// Answering the real modal dialogs from a test.
//
// Schedule the answers before the code that opens the dialogs:
//
//     guitest::ExpectDialog("Подтвердите", guitest::Press("&Да"));
//     form->Close();                                   // asks, the driver answers Yes
//     guitest::VerifyDialogs();                        // or derive the fixture from guitest::GuiTest
//     EXPECT_EQ(guitest::SeenDialogs()[0].Text, "Сохранить изменения настроек?");
//
// The driver (installed by main) polls the event loop through the backend's TestDriver. When a modal dialog is the
// active window it records it, checks it against the next expectation, types the requested texts into its edits and
// presses the requested button. A modal dialog that no expectation is waiting for fails the test and is closed (as
// Cancel), so a test never hangs on it; an expected dialog that does not appear within ten seconds fails the test too.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <ostream>

#include <gtest/gtest.h>

#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/TestDriver.h"

// Readable rectangles in failure messages.
inline std::ostream& operator<<(std::ostream& out, const TRect& r) {
    return out << "{" << r.Left << ", " << r.Top << ", " << r.Width() << " x " << r.Height() << "}";
}

namespace guitest {

// Build with Press, Act or CloseByWindow, then add Type and Check as needed:
//     guitest::Press("OK").Type("Edit0", "пароль").Type("Edit1", "пароль")
struct DialogAnswer {
    // Caption of the button to press, with or without its "&" ("&Да", "Да", "OK", "Отмена").
    std::string Button;
    // Typed character by character before the button is pressed, replacing the edit's text:
    // the edit's Name and the text. An empty name is the edit that
    // has the focus (or the dialog's first edit).
    std::vector<std::pair<std::string, std::string>> Typing;
    // Runs first, with the dialog, once it is the active window: look at it or act on it.
    std::function<void(TForm* dialog)> Inspect;
    // Close the window as its close box does (after Inspect and Typing).
    bool CloseWindow = false;

    DialogAnswer& Type(const std::string& editName, const std::string& text) {
        Typing.emplace_back(editName, text);
        return *this;
    }
    DialogAnswer& Check(std::function<void(TForm* dialog)> inspect) {
        Inspect = std::move(inspect);
        return *this;
    }
};

// Presses the button with this caption.
DialogAnswer Press(const std::string& button);
// Runs action with the dialog; the action itself answers it (a key, a click...).
DialogAnswer Act(std::function<void(TForm* dialog)> action);
// Closes the dialog through its window's close box.
DialogAnswer CloseByWindow();

// What the driver saw of a dialog.
struct SeenDialog {
    std::string Title;
    // A message box: its text; the input dialog: its prompt; another dialog: its labels' texts,
    // one per line.
    std::string Text;
    // TestDriver::DialogKind: "message", "input", "error" (the application's error report), or ""
    // for a form of the program.
    std::string Kind;
    // The form's class name (e.g. "TMessageForm").
    std::string FormClass;
    std::vector<std::string> Buttons; // captions as shown, "&" included
};

using DialogMatcher = std::function<bool(TForm* dialog)>;

// Expects a dialog with exactly this title.
void ExpectDialog(const std::string& title, DialogAnswer answer);
// Expects a dialog for which matcher is true; description names it in failure messages.
void ExpectDialog(DialogMatcher matcher, const std::string& description, DialogAnswer answer);

// Every modal dialog seen since the last VerifyDialogs, expected or not.
const std::vector<SeenDialog>& SeenDialogs();
// Fails the test for each expected dialog that has not appeared yet, then forgets the
// expectations and the seen dialogs.
void VerifyDialogs();

// Starts the driver; main() calls it once after TestDriver::Initialize.
void InstallDialogDriver();

// A fixture that verifies the dialogs after each test.
class GuiTest : public ::testing::Test {
protected:
    void TearDown() override { VerifyDialogs(); }
};

// Processes events until condition() holds or the time is up; returns condition().
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
    return TestDriver::WaitFor(condition, timeoutMs);
}
// Shows nothing; runs pending events (posted calls, timers due) for a moment.
inline void ProcessEvents(int milliseconds = 20) {
    TestDriver::ProcessEvents(milliseconds);
}

// The Windows build runs under Wine, which draws with faces and metrics of its own where Windows has
// its system fonts; tests of what fonts measure say so.
bool RunsUnderWine();

// The visible button of a dialog by caption, with or without "&"; nullptr when there is none.
TButton* FindButton(TForm* dialog, const std::string& caption);
// Describes a dialog as the driver records it.
SeenDialog Describe(TForm* dialog);

} // namespace guitest
