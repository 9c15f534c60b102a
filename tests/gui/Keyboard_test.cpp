// The windows as a keyboard user meets them: where the focus is when a window opens, where Tab
// takes it, what Enter presses, and what a password edit shows.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestForms.h"
#include "forms/KRSettings.h"
#include "forms/PasswordSetForm.h"
#include "forms/Pswd.h"

using namespace formtest;
using guitest::ExpectDialog;
using guitest::SeenDialogs;
using testsupport::TempDir;

namespace {

// One key of the user's, sent to whatever has the focus: a named key, or text typed there.
struct Keystroke {
    // Key is pressed only when Text is empty; a non-empty Text is typed instead, so the Space
    // default never reaches a typed keystroke.
    TestDriver::TKey Key = TestDriver::TKey::Space;
    std::string Text;
    TestDriver::TShift Shift = 0;
};
// Typed("") would leave Text empty, and Strike would then press Space rather than type nothing.
Keystroke Typed(std::string text) {
    return Keystroke{TestDriver::TKey::Space, std::move(text)};
}
const Keystroke Tab{TestDriver::TKey::Tab, {}};
// Shift+Tab, which moves the focus to the previous stop.
const Keystroke BackTab{TestDriver::TKey::Tab, {}, TestDriver::ssShift};
const Keystroke Enter{TestDriver::TKey::Enter, {}};
const Keystroke Escape{TestDriver::TKey::Escape, {}};

// A null target sends the key to the focused control. ASSERT_TRUE in this void helper returns only
// from Strike, so a failed keystroke is recorded and the caller goes on with the next one.
void Strike(const Keystroke& keystroke) {
    if (!keystroke.Text.empty())
        ASSERT_TRUE(TestDriver::TypeText(nullptr, keystroke.Text)) << "nothing has the focus";
    else
        ASSERT_TRUE(TestDriver::PressKey(nullptr, keystroke.Key, keystroke.Shift)) << "nothing has the focus";
}

// Keys go out in the order given, each to whatever has the focus after the one before.
void Strike(const std::vector<Keystroke>& keystrokes) {
    for (const Keystroke& keystroke : keystrokes)
        Strike(keystroke);
}

// The control that has the focus, by name; a radio button by its group's. Anything else that has
// it (say, the form's scroll area) is "<no control>".
std::string FocusName() {
    if (TWinControl* control = TestDriver::FocusedControl())
        return control->Name();
    return "<no control>";
}

// Where the focus is: the control, and for a radio group the item.
std::pair<TWinControl*, int> FocusPlace() {
    // The item index tells two places inside one radio group apart, so TabCycle does not take a
    // move to another button of the same group as a return to the start. For any other control the
    // item is -1.
    TWinControl* control = TestDriver::FocusedControl();
    auto* group = dynamic_cast<TRadioGroup*>(control);
    return {control, group ? TestDriver::FocusedItem(group) : -1};
}

// The stops that Tab visits from the focus on, until it is back there (at most 60).
std::vector<std::string> TabCycle() {
    // The start place is taken before the first Tab, so the starting stop is listed once, first.
    // For a cycle A, B, C: stops is [A], Tab adds B and then C, and the third Tab is back at A, so
    // [A, B, C] is returned.
    const std::pair<TWinControl*, int> start = FocusPlace();
    std::vector<std::string> stops{FocusName()};
    for (int i = 0; i < 60; ++i) {
        Strike(Tab);
        if (FocusPlace() == start)
            return stops;
        stops.push_back(FocusName());
    }
    // After 60 Tabs without a return, the marker makes the result differ from any expected list of
    // stop names.
    stops.push_back("<no way back>");
    return stops;
}

// A dialog answered by keys alone; inspect runs first, with the focus as the dialog opened.
guitest::DialogAnswer ByKeys(std::vector<Keystroke> keystrokes, std::function<void()> inspect = nullptr) {
    // Both callables are moved into the action so they outlive this call. The form passed in is
    // ignored, since keys go to the focus. inspect runs before the first keystroke, so it sees the
    // focus the dialog opened with.
    return guitest::Act([keystrokes = std::move(keystrokes), inspect = std::move(inspect)](TForm*) {
        if (inspect)
            inspect();
        Strike(keystrokes);
    });
}

// Every button inside parent, at any depth.
std::vector<TButton*> ButtonsOf(const TWinControl* parent) {
    std::vector<TButton*> buttons;
    // The two casts are tested independently. A child that is a button is collected, and a child
    // that is a window control is also searched, so each child comes before its own descendants.
    for (int i = 0; i < parent->ControlCount(); ++i) {
        if (auto* button = dynamic_cast<TButton*>(parent->Controls(i)))
            buttons.push_back(button);
        if (auto* container = dynamic_cast<TWinControl*>(parent->Controls(i)))
            for (TButton* inner : ButtonsOf(container))
                buttons.push_back(inner);
    }
    return buttons;
}

// The Tab order of the main window for TreeWithPassword's tree as it stands, with no proxy edits
// and the logging options enabled. The first case of the focus test uses it unchanged.
const std::vector<std::string> MainWindowStops = {
    "EditAPIURL",
    "EditSecretKey",
    "EditEndpointId",
    "EditPointOfContact",
    "CheckBoxUseProxy",
    "EditProductId",
    "EditGuestChargeCode",
    "EditBonusChargeCode",
    "EditActionChargeCode",
    "EditInterfaceCode",
    "CheckBoxSelectBonusAmount",
    "CheckBoxDishDiscounts",
    "EditClearingCardCode",
    "CheckBoxCleanOldOrders",
    "EditCleanOldOrders",
    "CheckBoxLogFile",
    "RadioGroupLogVerbosity",
    "CheckBoxHttpLogFile",
    "ButtonNewValue",
    "EditKRIDPrefix",
    "EditCardStart",
    "EditCardEnd",
    "EditFOPrefix",
};

// std::erase removes every occurrence of each name and keeps the rest in order. So removing
// CheckBoxHttpLogFile leaves RadioGroupLogVerbosity directly followed by ButtonNewValue.
std::vector<std::string> Without(std::vector<std::string> stops, const std::vector<std::string>& left) {
    for (const std::string& name : left)
        std::erase(stops, name);
    return stops;
}

std::vector<std::string> WithProxy(std::vector<std::string> stops) {
    // stops must contain CheckBoxUseProxy, because the two proxy edits go right after it, in that
    // order.
    const auto it = std::find(stops.begin(), stops.end(), "CheckBoxUseProxy");
    stops.insert(it + 1, {"EditProxyAddress", "EditProxyPort"});
    return stops;
}

class KeyboardTest : public FormTest {
protected:
    using TMainWindow = TInFolder<TFormKestrelSettings>;

    // The window is shown and awaited until it is active, so that keystrokes sent to the focus
    // reach it. EXPECT rather than ASSERT lets the form be returned even when the wait times out.
    TComponentPtr<TMainWindow> ShowMainWindow(const TParamSection& tree) {
        auto form = StartWindow<TFormKestrelSettings>(Dir, tree);
        form->Show();
        EXPECT_TRUE(guitest::WaitFor([&] { return form->Active(); }));
        return form;
    }

    // The folder handed to every main window a test starts; it lives as long as the fixture.
    TempDir Dir;
};

// ---------------------------------------------------------------------------------------------
// Focus and Tab

TEST_F(KeyboardTest, EveryWindowOpensOnItsFirstStopAndTabCyclesThroughItsStopsOnly) {
    struct Case {
        const char* what;
        // Changes the tree before the window is shown; null leaves TreeWithPassword's tree as it
        // is.
        std::function<void(TParamSection&)> fill;
        std::vector<std::string> stops;
    };
    const Case cases[] = {
        {"logging on, no proxy", nullptr, MainWindowStops},
        {"with the proxy row",
         [](TParamSection& t) { t.GetValue("UseProxy", true, TParamValueKind::Boolean).SetAsBoolean(true); },
         WithProxy(MainWindowStops)},
        {"logging off: its options are disabled",
         [](TParamSection& t) { t.GetValue("WriteLog", true, TParamValueKind::Boolean).SetAsBoolean(false); },
         Without(MainWindowStops, {"RadioGroupLogVerbosity", "CheckBoxHttpLogFile"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh tree for each case, so one case's fill does not carry over into the next.
        auto tree = TreeWithPassword();
        if (c.fill)
            c.fill(*tree);
        auto form = ShowMainWindow(*tree);
        // TabCycle starts where the window put the focus, so this comparison also checks that the
        // window opened on its first stop.
        EXPECT_EQ(TabCycle(), c.stops);
        // Backwards from the first stop is the last one.
        Strike(BackTab);
        EXPECT_EQ(FocusName(), c.stops.back());
        // The window is destroyed before the next case shows its own, so only one main window
        // competes for the focus.
        form.reset();
    }
}

TEST_F(KeyboardTest, PasswordDialogsOpenOnTheirFirstEditAndTabCyclesThroughTheirStops) {
    std::vector<std::string> setStops, promptStops;
    // Each expectation is registered before its dialog opens. Its inspect records the cycle while
    // the dialog is up, and Escape then closes it.
    ExpectDialog(IsSetPasswordDialog, "set-password dialog", ByKeys({Escape}, [&] { setStops = TabCycle(); }));
    {
        TComponentPtr<TDlgSetValue> dialog(CreateForm<TDlgSetValue>(Application));
        // Escape cancels, so Execute gives false.
        EXPECT_FALSE(dialog->Execute());
    }
    ExpectDialog(IsPasswordPrompt, "password prompt", ByKeys({Escape}, [&] { promptStops = TabCycle(); }));
    {
        TComponentPtr<TDlgGetValue> dialog(CreateForm<TDlgGetValue>(Application));
        // The prompt's ShowModal reports the Escape as mrCancel.
        EXPECT_EQ(dialog->ShowModal(), mrCancel);
    }
    // Checks that both expected dialogs appeared.
    guitest::VerifyDialogs();
    EXPECT_EQ(setStops, (std::vector<std::string>{"Edit0", "Edit1", "OKBtn", "CancelBtn"}));
    EXPECT_EQ(promptStops, (std::vector<std::string>{"Edit1", "Button1", "Button2"}));
}

// ---------------------------------------------------------------------------------------------
// Enter

TEST_F(KeyboardTest, EnterInTheSetPasswordDialogPressesTheFocusedButtonOrElseOK) {
    struct Case {
        const char* what;
        std::vector<Keystroke> keys;
        bool accepted;
        std::string message; // the error box Enter leads to, "" for none
    };
    // Each case types from the focus the dialog opens with, which is the first edit. Tab from the
    // repeat edit reaches OK and a second Tab reaches Cancel, as the stops of the focus test show.
    const Case cases[] = {
        {"typed from the first key on, Enter in the repeat field is OK",
         {Typed("abcd"), Tab, Typed("abcd"), Enter},
         true,
         ""},
        {"Enter in the first field checks like OK", {Typed("abc"), Enter}, false, "Слишком короткий пароль"},
        {"Enter on the focused OK", {Typed("abcd"), Tab, Typed("abcd"), Tab, Enter}, true, ""},
        {"Enter on the focused Cancel cancels unchecked",
         {Typed("abc"), Tab, Typed("xyz"), Tab, Tab, Enter},
         false,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TComponentPtr<TDlgSetValue> dialog(CreateForm<TDlgSetValue>(Application));
        ExpectDialog(IsSetPasswordDialog, "set-password dialog", ByKeys(c.keys));
        // With an error, three boxes follow in order. First the dialog itself, then the error box,
        // closed with Enter, and then the dialog once more, closed with Escape, so Execute gives
        // false.
        if (!c.message.empty()) {
            ExpectDialog("Ошибка", ByKeys({Enter}));
            ExpectDialog(IsSetPasswordDialog, "set-password dialog again", ByKeys({Escape}));
        }
        EXPECT_EQ(dialog->Execute(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(dialog->GetPassword(), "abcd");
        }
        // One box without an error, three with one. For "abc" and Enter these are the dialog, the
        // error box and the dialog again.
        const size_t boxes = c.message.empty() ? 1u : 3u;
        ASSERT_EQ(SeenDialogs().size(), boxes);
        if (!c.message.empty()) {
            // Index 1 is the error box, between the two appearances of the dialog.
            EXPECT_EQ(SeenDialogs()[1].Text, c.message);
        }
        guitest::VerifyDialogs();
    }
}

TEST_F(KeyboardTest, MainWindowHasNoDefaultButtonAndEnterPressesOnlyAFocusedButton) {
    auto form = ShowMainWindow(*TreeWithPassword());
    // No button may be shown as default or become default when focused; otherwise Enter in an edit
    // would press it.
    for (TButton* button : ButtonsOf(form.get())) {
        EXPECT_FALSE(TestDriver::ShownDefault(button)) << button->Name();
        EXPECT_FALSE(TestDriver::DefaultWhenFocused(button)) << button->Name();
    }

    // Confirming a value with Enter, in every stop but the button, does nothing but type.
    ASSERT_EQ(FocusName(), "EditAPIURL");
    // Enter after typing must leave the text as typed and the focus where it is.
    Strike({Typed("https://api.example.test/v3"), Enter});
    EXPECT_EQ(form->EditAPIURL->Text(), "https://api.example.test/v3");
    // Each pass checks that the focus is on the expected stop, so the walk also rechecks the Tab
    // order. The Tab after the last stop wraps to the first.
    for (const std::string& stop : MainWindowStops) {
        SCOPED_TRACE(stop);
        ASSERT_EQ(FocusName(), stop);
        // Enter on ButtonNewValue would open the password prompt, so that stop is only passed with
        // Tab.
        if (stop != "ButtonNewValue") {
            Strike(Enter);
            // Gives any dialog that Enter might open time to appear before SeenDialogs is checked.
            guitest::ProcessEvents(50);
            EXPECT_TRUE(SeenDialogs().empty());
            EXPECT_EQ(FocusName(), stop);
        }
        Strike(Tab);
    }
    // Enter neither closed the window nor dropped the typed URL, which marks it modified.
    EXPECT_TRUE(form->Visible());
    EXPECT_TRUE(form->Modified());

    // On the focused change-password button Enter starts the change: the password first.
    form->ButtonNewValue->SetFocus();
    // The prompt is answered with Escape, so the change ends there, and the focus must come back
    // to the button.
    ExpectDialog(IsPasswordPrompt, "password prompt", ByKeys({Escape}));
    Strike(Enter);
    guitest::VerifyDialogs();
    EXPECT_TRUE(guitest::WaitFor([] { return FocusName() == "ButtonNewValue"; })) << FocusName();
}

// ---------------------------------------------------------------------------------------------
// Password edits

TEST_F(KeyboardTest, PasswordEditsShowAStarForEachCharacter) {
    std::string setShown, repeatShown, promptShown;
    ExpectDialog(IsSetPasswordDialog, "set-password dialog",
                 ByKeys({Typed("пароль"), Tab, Typed("abcd"), Escape}, nullptr));
    ExpectDialog(IsPasswordPrompt, "password prompt", ByKeys({Typed("секрет"), Escape}));
    {
        TComponentPtr<TDlgSetValue> dialog(CreateForm<TDlgSetValue>(Application));
        // Both edits are read in the close query, the last moment their text is still there as
        // Escape closes the dialog.
        dialog->OnCloseQuery = [&](TObject*, bool&) {
            setShown = TestDriver::ShownText(dialog->Edit0);
            repeatShown = TestDriver::ShownText(dialog->Edit1);
        };
        dialog->Execute();
    }
    {
        TComponentPtr<TDlgGetValue> dialog(CreateForm<TDlgGetValue>(Application));
        dialog->OnCloseQuery = [&](TObject*, bool&) { promptShown = TestDriver::ShownText(dialog->Edit1); };
        dialog->ShowModal();
    }
    guitest::VerifyDialogs();
    // One star per character, not per byte. "пароль" is six letters but twelve UTF-8 bytes, and it
    // shows six stars; "abcd" shows four.
    EXPECT_EQ(setShown, "******");
    EXPECT_EQ(repeatShown, "****");
    EXPECT_EQ(promptShown, "******");
}

} // namespace
