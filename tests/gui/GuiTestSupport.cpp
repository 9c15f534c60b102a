/*
 * Lets GUI tests answer modal dialogs. A test queues expectations, each a matcher, a description
 * and an answer. A ticker installed once calls Tick every TickMs; Tick finds the active modal
 * form, activates it and checks it against the front of the queue. A matching dialog gets the
 * answer's inspection, typing and a button press or window close, each posted as its own event.
 * Unexpected dialogs are recorded and dismissed, and expectations that never appear are reported.
 * All state lives in the one TDialogDriver instance that the free functions share, and Verify
 * resets it between tests.
 */
#include "GuiTestSupport.h"

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"

namespace guitest {

namespace {

// Ticker interval; with no modal form up, the front expectation fails after AppearTimeoutMs; Tick
// retries activation for ActivationTimeoutMs, then handles the dialog even if it is not the active
// window.
constexpr int TickMs = 10;
constexpr int AppearTimeoutMs = 10000;
constexpr int ActivationTimeoutMs = 2000;
// How long a dialog that was answered may stay on top before it counts as showing up again.
constexpr int AnsweredGraceMs = 500;

// Milliseconds since it was last started; invalid until then.
class TStopwatch {
public:
    void Start() { FStart = Clock::now(); }
    void Invalidate() { FStart.reset(); }
    bool Valid() const { return FStart.has_value(); }
    // Returns 0 while invalid, so an unstarted stopwatch never counts as timed out.
    long long Elapsed() const {
        return FStart ? std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *FStart).count() : 0;
    }

private:
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> FStart;
};

struct TExpectation {
    DialogMatcher Matcher;
    std::string Description;
    DialogAnswer Answer;
};

// Each '&' is dropped and the character after it is kept as it is: "&&" gives "&", "&Save" gives
// "Save", and a trailing lone '&' is dropped.
std::string WithoutAmpersands(const std::string& text) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        else if (text[i] == '&')
            continue;
        result += text[i];
    }
    return result;
}

// Every component the form owns, and theirs in turn, in creation order.
template <class T> std::vector<T*> ComponentsOf(const TComponent* owner) {
    std::vector<T*> found;
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        TComponent* component = owner->Components(i);
        if (auto* wanted = dynamic_cast<T*>(component))
            found.push_back(wanted);
        for (T* inner : ComponentsOf<T>(component))
            found.push_back(inner);
    }
    return found;
}

class TDialogDriver {
public:
    static TDialogDriver& Instance() {
        static TDialogDriver driver;
        return driver;
    }

    // Only the first call starts the ticker, so repeated installs add no second ticker.
    void Install() {
        if (FInstalled)
            return;
        FInstalled = true;
        TestDriver::StartTicker(TickMs, [this] { Tick(); });
    }

    // The waiting stopwatch restarts only when the queue was empty, so later expectations do not
    // push back the front one's timeout.
    void Expect(TExpectation expectation) {
        if (FQueue.empty())
            FWaiting.Start();
        FQueue.push_back(std::move(expectation));
    }

    const std::vector<SeenDialog>& Seen() const { return FSeen; }

    // Outstanding expectations are reported and dropped, and the seen list and answered form are
    // cleared, so the next test starts from an empty driver.
    void Verify() {
        // Give dialogs that are about to appear their chance.
        if (!FQueue.empty())
            WaitFor([this] { return FQueue.empty(); }, 2000);
        for (const TExpectation& e : FQueue)
            ADD_FAILURE() << "Expected dialog did not appear: " << e.Description;
        FQueue.clear();
        FSeen.clear();
        FAnswered = nullptr;
        FAnsweredAlive = nullptr;
    }

private:
    // Started here so that Elapsed is meaningful before the first Expect.
    TDialogDriver() { FWaiting.Start(); }

    // The form answered last, while its window exists.
    TForm* Answered() const { return FAnsweredAlive && FAnsweredAlive() ? FAnswered : nullptr; }

    // FBusy keeps a tick from acting while Handle is still under way.
    void Tick() {
        if (FBusy)
            return;
        TForm* modal = TestDriver::ActiveModalForm();
        if (!modal) {
            FActivation.Invalidate();
            CheckAppearTimeout();
            return;
        }
        if (modal == Answered()) {
            if (FClickPending)
                return;
            // A form whose close was refused (its ModalResult back at none) is up for the next
            // answer at once; anything else gets a moment to close.
            const bool idle = modal->Modal() && modal->ModalResult() == mrNone;
            if (!idle && FAnsweredAt.Elapsed() < AnsweredGraceMs)
                return;
            FAnswered = nullptr;
            FAnsweredAlive = nullptr;
        }
        // Keys and the enlarger both need the dialog to be the active window first.
        if (TestDriver::ActiveWindowForm() != modal) {
            if (!FActivation.Valid())
                FActivation.Start();
            if (FActivation.Elapsed() < ActivationTimeoutMs) {
                TestDriver::Activate(modal);
                return;
            }
        }
        // Reset so the next dialog gets the full activation time.
        FActivation.Invalidate();
        Handle(modal);
    }

    // Runs only while no modal form is up, so a dialog that is showing never trips the timeout.
    void CheckAppearTimeout() {
        if (FQueue.empty()) {
            FWaiting.Start();
            return;
        }
        if (FWaiting.Elapsed() < AppearTimeoutMs)
            return;
        // Only the front expectation is dropped per timeout; the next one gets a fresh
        // AppearTimeoutMs.
        ADD_FAILURE() << "Expected dialog did not appear: " << FQueue.front().Description;
        FQueue.pop_front();
        FWaiting.Start();
        // A test waiting in the message loop for this dialog would wait forever.
        ApplicationObject().Terminate();
    }

    // Only the front of the queue is tried, so dialogs must appear in the order they were
    // expected.
    void Handle(TForm* dialog) {
        FBusy = true;
        FSeen.push_back(Describe(dialog));
        const SeenDialog& seen = FSeen.back();
        if (FQueue.empty() || !FQueue.front().Matcher(dialog)) {
            ADD_FAILURE() << "Unexpected dialog \"" << seen.Title << "\": " << seen.Text
                          << (FQueue.empty() ? std::string(" (no dialog expected)")
                                             : " (expected: " + FQueue.front().Description + ")");
            DismissLater(dialog);
            FBusy = false;
            return;
        }
        TExpectation expectation = std::move(FQueue.front());
        FQueue.pop_front();
        FWaiting.Start();
        // The probe is taken before Inspect runs, because the action may close the dialog; typing
        // and the answer happen only if its window still exists and is visible.
        const std::function<bool()> alive = TestDriver::NativeExistsProbe(dialog);
        if (expectation.Answer.Inspect)
            expectation.Answer.Inspect(dialog);
        if (alive() && dialog->Visible()) {
            for (const auto& [name, text] : expectation.Answer.Typing)
                TypeInto(dialog, name, text);
            Answer(dialog, expectation, alive);
        }
        FBusy = false;
    }

    // The target is the named component if a name is given; otherwise the focused edit of this
    // dialog, else its first TEdit in creation order.
    void TypeInto(TForm* dialog, const std::string& name, const std::string& text) {
        TCustomEdit* editor = nullptr;
        if (!name.empty()) {
            editor = dynamic_cast<TCustomEdit*>(dialog->FindComponent(name));
        } else {
            auto* focus = dynamic_cast<TCustomEdit*>(TestDriver::FocusedControl());
            if (focus && focus->ParentForm() == dialog)
                editor = focus;
            else if (const std::vector<TEdit*> edits = ComponentsOf<TEdit>(dialog); !edits.empty())
                editor = edits.front();
        }
        if (!editor) {
            ADD_FAILURE() << "No edit \"" << name << "\" in dialog \"" << dialog->Caption() << "\"";
            return;
        }
        TestDriver::Focus(editor);
        // Typing over the selection replaces the old text, as a user would.
        if (auto* edit = dynamic_cast<TEdit*>(editor))
            edit->SelectAll();
        else
            TestDriver::PressKey(editor, TestDriver::TKey::A, TestDriver::ssCtrl);
        // With everything selected, a Backspace clears the field when the text to type is empty.
        if (text.empty())
            TestDriver::PressKey(editor, TestDriver::TKey::Backspace);
        else
            TestDriver::TypeText(editor, text);
    }

    // Remembering the dialog and the time lets Tick skip it while it closes. An answer with no
    // button and no close leaves the dialog to its inspection and typing.
    void Answer(TForm* dialog, const TExpectation& expectation, const std::function<bool()>& alive) {
        FAnswered = dialog;
        FAnsweredAlive = alive;
        FAnsweredAt.Start();
        if (expectation.Answer.CloseWindow) {
            FClickPending = true;
            TestDriver::Post([this, dialog, alive] {
                if (alive())
                    TestDriver::CloseByWindow(dialog);
                FClickPending = false;
            });
            return;
        }
        if (expectation.Answer.Button.empty())
            return;
        TButton* button = FindButton(dialog, expectation.Answer.Button);
        if (!button) {
            ADD_FAILURE() << "No button \"" << expectation.Answer.Button << "\" in dialog \"" << dialog->Caption()
                          << "\"";
            DismissLater(dialog);
            return;
        }
        // Pressed from a fresh event: the click may open further modal dialogs, which this ticker
        // could not answer while it waits inside the click.
        const std::function<bool()> buttonAlive = TestDriver::NativeExistsProbe(button);
        FClickPending = true;
        TestDriver::Post([this, button, buttonAlive] {
            if (buttonAlive())
                TestDriver::Click(button);
            FClickPending = false;
        });
    }

    // Posted rather than done in place, and skipped if the window is already gone by then.
    static void DismissLater(TForm* dialog) {
        TestDriver::Post([dialog, alive = TestDriver::NativeExistsProbe(dialog)] {
            if (alive())
                TestDriver::DismissModal(dialog);
        });
    }

    bool FInstalled = false;
    std::deque<TExpectation> FQueue;
    std::vector<SeenDialog> FSeen;
    TStopwatch FWaiting;
    TStopwatch FActivation;
    // Read only through Answered(), which first asks FAnsweredAlive whether the window still
    // exists.
    TForm* FAnswered = nullptr;
    std::function<bool()> FAnsweredAlive;
    TStopwatch FAnsweredAt;
    // True from posting a click or close until it has run; Tick leaves the answered form alone
    // meanwhile.
    bool FClickPending = false;
    bool FBusy = false;
};

} // namespace

// The caption may be given with or without its ampersands, as FindButton accepts both.
DialogAnswer Press(const std::string& button) {
    DialogAnswer answer;
    answer.Button = button;
    return answer;
}

// The action runs on the matched dialog; since no button is set, the driver itself does not close
// it.
DialogAnswer Act(std::function<void(TForm* dialog)> action) {
    DialogAnswer answer;
    answer.Inspect = std::move(action);
    return answer;
}

DialogAnswer CloseByWindow() {
    DialogAnswer answer;
    answer.CloseWindow = true;
    return answer;
}

// Matches only a caption equal to title.
void ExpectDialog(const std::string& title, DialogAnswer answer) {
    TDialogDriver::Instance().Expect(TExpectation{[title](TForm* dialog) { return dialog->Caption() == title; },
                                                  "titled \"" + title + "\"", std::move(answer)});
}

void ExpectDialog(DialogMatcher matcher, const std::string& description, DialogAnswer answer) {
    TDialogDriver::Instance().Expect(TExpectation{std::move(matcher), description, std::move(answer)});
}

const std::vector<SeenDialog>& SeenDialogs() {
    return TDialogDriver::Instance().Seen();
}

void VerifyDialogs() {
    TDialogDriver::Instance().Verify();
}

void InstallDialogDriver() {
    TDialogDriver::Instance().Install();
}

// Only showing buttons count; the first match in creation order wins, so "Save" finds "&Save".
TButton* FindButton(TForm* dialog, const std::string& caption) {
    for (TButton* button : ComponentsOf<TButton>(dialog))
        if (button->Showing() && (button->Caption() == caption || WithoutAmpersands(button->Caption()) == caption))
            return button;
    return nullptr;
}

// Text comes from the "Message" label of a message form, from the first label of an input dialog,
// or else from every showing label with nonempty shown text, joined by newlines.
SeenDialog Describe(TForm* dialog) {
    SeenDialog seen;
    seen.Title = dialog->Caption();
    seen.Kind = TestDriver::DialogKind(dialog);
    seen.FormClass = dialog->ClassName();
    const std::vector<TLabel*> labels = ComponentsOf<TLabel>(dialog);
    if (dynamic_cast<TMessageForm*>(dialog)) {
        if (auto* message = dynamic_cast<TLabel*>(dialog->FindComponent("Message")))
            seen.Text = message->Caption();
    } else if (seen.Kind == "input") {
        if (!labels.empty())
            seen.Text = labels.front()->Caption();
    } else {
        for (TLabel* label : labels) {
            const std::string text = TestDriver::ShownText(label);
            if (!label->Showing() || text.empty())
                continue;
            if (!seen.Text.empty())
                seen.Text += '\n';
            seen.Text += text;
        }
    }
    // Buttons with empty captions are left out of the list.
    for (TButton* button : ComponentsOf<TButton>(dialog))
        if (button->Showing() && !button->Caption().empty())
            seen.Buttons.push_back(button->Caption());
    return seen;
}

} // namespace guitest
