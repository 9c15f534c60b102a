// The Win32 backend against real windows (under Wine in the cross build): what the peers show, what
// they report of the user's input, and the services of the message loop.
#include "platform/gui/win32/Win32Peers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/base/SysUtils.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

namespace {

// Gives nullptr when the control's peer is not a TWin32Holder.
HWND WindowOf(const TControl* control) {
    auto* holder = dynamic_cast<TWin32Holder*>(control->Peer());
    return holder ? holder->Window() : nullptr;
}

std::wstring WideText(HWND window) {
    // The buffer is one unit longer than the text to hold the terminating null, then it is cut to
    // the count GetWindowTextW actually copied.
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

void Type(HWND window, const std::wstring& units) {
    // Sends one WM_CHAR per UTF-16 unit, so a surrogate pair arrives as two messages; the lParam
    // of 1 is a repeat count of one.
    for (const wchar_t unit : units)
        ::SendMessageW(window, WM_CHAR, unit, 1);
}

std::vector<HWND> ChildButtons(HWND parent) {
    std::vector<HWND> buttons;
    // Walks only the direct children, in z-order, and keeps those whose window class is Button.
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = {};
        ::GetClassNameW(child, name, 16);
        if (std::wstring(name) == L"Button")
            buttons.push_back(child);
    }
    return buttons;
}

class Win32Backend : public ::testing::Test {
protected:
    // The application is set up once for the whole suite, before any form is made.
    static void SetUpTestSuite() { Application->Initialize(); }
    // Drains the messages each test leaves behind so they do not reach the next test.
    void TearDown() override { Application->ProcessMessages(); }

    TComponentPtr<TForm> NewForm() { return TComponentPtr<TForm>(CreateForm<TForm>(nullptr)); }
    template <class T> T* Add(TForm* form) {
        // The form is passed both as owner and as parent.
        auto* control = new T(form);
        control->SetParent(form);
        return control;
    }
};

// Typed characters reach OnKeyPress as Windows-1251 bytes; what the handler makes of them is typed.
struct TKeyCase {
    const char* Name;
    // The UTF-16 units sent to the edit as WM_CHAR.
    std::wstring Typed;
    // When true, the handler turns From into To, and a To of 0 drops the key.
    bool Replaces;
    char From, To;
    // Every key the handler was given, before any replacement.
    std::string Seen;
    // The edit's text after typing, as Text() reports it.
    std::string Text;
};

TEST_F(Win32Backend, TypedCharactersGoThroughOnKeyPress) {
    // A replacement also reaches the edit. A replaced 'a' leaves "xb", a backspace made by the
    // handler deletes a character, and a backspace the handler drops deletes nothing. Characters
    // the code page lacks reach the handler as '?' while the edit keeps the full character, and a
    // surrogate pair is seen only once.
    const TKeyCase cases[] = {
        {"plain", L"ab", false, 0, 0, "ab", "ab"},
        {"replaced", L"ab", true, 'a', 'x', "ab", "xb"},
        {"dropped", L"ab", true, 'a', 0, "ab", "b"},
        {"replaced by Cyrillic", L"a", true, 'a', '\xC0', "a", "\xD0\x90"},
        {"Cyrillic as its byte", L"\x0436", false, 0, 0, "\xE6", "\xD0\xB6"},
        {"euro as its byte", L"\x20AC", false, 0, 0, "\x88", "\xE2\x82\xAC"},
        {"outside the code page", L"\x4E2D", false, 0, 0, "?", "\xE4\xB8\xAD"},
        {"surrogate pair once", L"\xD83D\xDE00", false, 0, 0, "?", "\xF0\x9F\x98\x80"},
        {"backspace", L"ab\b", false, 0, 0, "ab\b", "a"},
        {"backspace dropped", L"ab\b", true, '\b', 0, "ab\b", "ab"},
        {"backspace made a letter", L"ab\b", true, '\b', 'c', "ab\b", "abc"},
        {"letter made a backspace", L"abx", true, 'x', '\b', "abx", "a"},
    };
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TComponentPtr<TForm> form = NewForm();
        auto* edit = Add<TEdit>(form.get());
        std::string seen;
        // Records the key before replacing it, so Seen lists what was typed even when the handler
        // changes it.
        edit->OnKeyPress = [&](TObject*, char& key) {
            seen += key;
            if (c.Replaces && key == c.From)
                key = c.To;
        };
        Type(WindowOf(edit), c.Typed);
        EXPECT_EQ(seen, c.Seen);
        EXPECT_EQ(edit->Text(), c.Text);
    }
}

TEST_F(Win32Backend, WithoutOnKeyPressTypingIsTheEdits) {
    TComponentPtr<TForm> form = NewForm();
    auto* edit = Add<TEdit>(form.get());
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    Type(WindowOf(edit), L"\x0416z");
    EXPECT_EQ(edit->Text(), "\xD0\x96z");
    // OnChange runs once for each character typed, two here.
    EXPECT_EQ(changes, 2);
    // Both halves of a character beyond 16 bits, each once.
    Type(WindowOf(edit), L"\xD83D\xDE00");
    EXPECT_EQ(edit->Text(), "\xD0\x96z\xF0\x9F\x98\x80");
}

// Enter and Esc are the form's: the default and the cancel button, unless a memo takes Enter.
struct TFormKeyCase {
    const char* Name;
    int Target; // 0 edit, 1 memo, 2 check box
    wchar_t Key;
    // When true, the edit's OnKeyPress turns Enter into 0.
    bool DropEnter;
    int DefaultClicks, CancelClicks;
    std::string MemoText;
};

TEST_F(Win32Backend, EnterAndEscapeGoToTheFormsButtons) {
    // Enter in a memo stays there as a line end and clicks no button. Esc clicks cancel from any
    // target. An Enter that OnKeyPress drops reaches neither button.
    const TFormKeyCase cases[] = {
        {"Enter in an edit", 0, L'\r', false, 1, 0, ""},     {"Esc in an edit", 0, 27, false, 0, 1, ""},
        {"Enter in a memo", 1, L'\r', false, 0, 0, "\r\n"},  {"Esc in a memo", 1, 27, false, 0, 1, ""},
        {"Enter on a check box", 2, L'\r', false, 1, 0, ""}, {"Enter dropped by OnKeyPress", 0, L'\r', true, 0, 0, ""},
    };
    for (const TFormKeyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TComponentPtr<TForm> form = NewForm();
        auto* edit = Add<TEdit>(form.get());
        auto* memo = Add<TMemo>(form.get());
        auto* box = Add<TCheckBox>(form.get());
        auto* ok = Add<TButton>(form.get());
        auto* cancel = Add<TButton>(form.get());
        memo->SetTop(30);
        box->SetTop(130);
        ok->SetTop(160);
        cancel->SetBounds(100, 160, 75, 25);
        ok->SetDefault(true);
        cancel->SetCancel(true);
        int defaultClicks = 0, cancelClicks = 0;
        ok->OnClick = [&](TObject*) { ++defaultClicks; };
        cancel->OnClick = [&](TObject*) { ++cancelClicks; };
        if (c.DropEnter)
            edit->OnKeyPress = [](TObject*, char& key) {
                if (key == '\r')
                    key = 0;
            };
        form->Show();
        const TControl* targets[] = {edit, memo, box};
        ::SendMessageW(WindowOf(targets[c.Target]), WM_CHAR, c.Key, 1);
        EXPECT_EQ(defaultClicks, c.DefaultClicks);
        EXPECT_EQ(cancelClicks, c.CancelClicks);
        EXPECT_EQ(memo->Text(), c.MemoText);
        // Hidden before the next case builds its own form.
        form->Hide();
    }
}

TEST_F(Win32Backend, MemoHoldsWindowsLineEndsAndKeepsItsTextWhenTheWrapChanges) {
    TComponentPtr<TForm> form = NewForm();
    auto* memo = Add<TMemo>(form.get());
    memo->SetText("one\r\ntwo");
    EXPECT_EQ(WideText(WindowOf(memo)), L"one\r\ntwo");
    EXPECT_EQ(memo->Text(), "one\r\ntwo");
    // Word wrap is on by default.
    EXPECT_TRUE(memo->WordWrap());

    memo->SetWordWrap(false);
    EXPECT_FALSE(memo->WordWrap());
    // WS_HSCROLL is read from the memo's window after the wrap change; WindowOf is looked up
    // afresh each time so it names the memo's current window.
    EXPECT_NE(::GetWindowLongPtrW(WindowOf(memo), GWL_STYLE) & WS_HSCROLL, 0);
    EXPECT_EQ(memo->Text(), "one\r\ntwo");
    // The new window is the memo's: typing there is reported.
    int changes = 0;
    memo->OnChange = [&](TObject*) { ++changes; };
    Type(WindowOf(memo), L"x");
    EXPECT_EQ(changes, 1);
}

TEST_F(Win32Backend, PasswordCharacterIsTheCodePagesCharacter) {
    const struct {
        char Byte;
        wchar_t Shown;
    } cases[] = {{'*', L'*'}, {'\xB7', L'\x00B7'}, {'\xC6', L'\x0416'}, {0, 0}};
    TComponentPtr<TForm> form = NewForm();
    auto* edit = Add<TEdit>(form.get());
    for (const auto& c : cases) {
        edit->SetPasswordChar(c.Byte);
        EXPECT_EQ(static_cast<wchar_t>(::SendMessageW(WindowOf(edit), EM_GETPASSWORDCHAR, 0, 0)), c.Shown);
    }
}

TEST_F(Win32Backend, ProgramChangesOfButtonsAreNoClicks) {
    TComponentPtr<TForm> form = NewForm();
    auto* box = Add<TCheckBox>(form.get());
    int boxClicks = 0;
    box->OnClick = [&](TObject*) { ++boxClicks; };
    // SetChecked(true) raises OnClick once.
    box->SetChecked(true);
    EXPECT_EQ(boxClicks, 1);
    ::SendMessageW(WindowOf(box), BM_CLICK, 0, 0);
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(boxClicks, 2);

    auto* group = Add<TRadioGroup>(form.get());
    group->SetBounds(0, 30, 200, 100);
    group->SetItems({"a", "b", "c"});
    int groupClicks = 0;
    group->OnClick = [&](TObject*) { ++groupClicks; };
    // SetItemIndex raises the group's OnClick once and checks the matching item button.
    group->SetItemIndex(1);
    EXPECT_EQ(groupClicks, 1);
    // Item i of the group is taken to be entry i of this list, the order in which GetWindow walks
    // the children.
    const std::vector<HWND> items = ChildButtons(WindowOf(group));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(::SendMessageW(items[1], BM_GETCHECK, 0, 0), BST_CHECKED);

    ::SendMessageW(items[2], BM_CLICK, 0, 0);
    // Clicking another item moves the index there and raises OnClick again.
    EXPECT_EQ(group->ItemIndex(), 2);
    EXPECT_EQ(groupClicks, 2);
    // Clicking the checked item again changes nothing.
    ::SendMessageW(items[2], BM_CLICK, 0, 0);
    EXPECT_EQ(groupClicks, 2);
    // The checked item is the group's only tab stop.
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ((::GetWindowLongPtrW(items[i], GWL_STYLE) & WS_TABSTOP) != 0, i == 2) << i;
}

TEST_F(Win32Backend, ArrowKeysMoveTheRadioGroupsCheckRoundTheEnds) {
    const struct {
        int From;
        WPARAM Key;
        int To;
    } cases[] = {{0, VK_DOWN, 1}, {1, VK_RIGHT, 2}, {2, VK_DOWN, 0}, {0, VK_UP, 2}, {2, VK_LEFT, 1}, {1, VK_UP, 0}};
    TComponentPtr<TForm> form = NewForm();
    auto* group = Add<TRadioGroup>(form.get());
    group->SetBounds(0, 0, 200, 100);
    group->SetItems({"a", "b", "c"});
    form->Show();
    const std::vector<HWND> items = ChildButtons(WindowOf(group));
    ASSERT_EQ(items.size(), 3u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.From);
        // Set before the handler is attached, so this setup step is not counted as a click.
        group->SetItemIndex(c.From);
        int clicks = 0;
        group->OnClick = [&](TObject*) { ++clicks; };
        ::SendMessageW(items[static_cast<size_t>(c.From)], WM_KEYDOWN, c.Key, 0);
        EXPECT_EQ(group->ItemIndex(), c.To);
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(::GetFocus(), items[static_cast<size_t>(c.To)]);
        // Detached because the lambda refers to this iteration's clicks, which ends with the
        // iteration.
        group->OnClick = nullptr;
    }
    form->Hide();
}

// An exception must not unwind through user32 (the i686 DWARF unwinder cannot cross it): the
// window procedure reports it and the loop goes on.
TEST_F(Win32Backend, AnExceptionOfAPostedCallStaysOutOfTheWindowSystem) {
    int calls = 0;
    // Throws EAbort inside a posted call; the second posted call still running shows that the loop
    // went on.
    Backend::Post([&] {
        ++calls;
        throw EAbort();
    });
    Backend::Post([&] { ++calls; });
    Application->ProcessMessages();
    EXPECT_EQ(calls, 2);
}

TEST_F(Win32Backend, ClientSizeIsExactForEveryBorderStyle) {
    // Covers every border style, including bsNone, where the outer width equals the client width.
    for (const TBorderStyle style : {bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin}) {
        SCOPED_TRACE(static_cast<int>(style));
        TComponentPtr<TForm> form = NewForm();
        form->SetBorderStyle(style);
        form->SetClientWidth(301);
        form->SetClientHeight(203);
        EXPECT_EQ(form->ClientWidth(), 301);
        EXPECT_EQ(form->ClientHeight(), 203);
        // Without a border the outer and client sizes are equal; any other style adds a frame, so
        // the outer size is larger.
        if (style == bsNone) {
            EXPECT_EQ(form->Width(), 301);
        } else {
            EXPECT_GT(form->Width(), 301);
            EXPECT_GT(form->Height(), 203);
        }
        // The outer size set stays the outer size.
        form->SetBounds(10, 20, 400, 300);
        EXPECT_EQ(form->Width(), 400);
        EXPECT_EQ(form->Height(), 300);
        EXPECT_EQ(form->Left(), 10);
        EXPECT_EQ(form->Top(), 20);
    }
}

TEST_F(Win32Backend, ScrollBarTakesItsWidthFromTheClientArea) {
    TComponentPtr<TForm> form = NewForm();
    form->SetClientWidth(300);
    form->SetClientHeight(100);
    form->SetAutoScroll(true);
    auto* edit = Add<TEdit>(form.get());
    edit->SetTop(400);
    // Realign lays the form out. The edit at top 400 lies below the 100-pixel client height, so
    // the vertical bar appears.
    form->Realign();
    EXPECT_TRUE(form->VertScrollBarVisible());
    // The bar's width comes out of the client width: with a 17-pixel system bar this is 300 - 17 =
    // 283.
    EXPECT_EQ(form->ClientWidth(), 300 - ::GetSystemMetrics(SM_CXVSCROLL));
}

TEST_F(Win32Backend, ModalLoopEndsWithTheModalResultAndEnablesTheOtherWindowsAgain) {
    TComponentPtr<TForm> owner = NewForm();
    owner->Show();
    TComponentPtr<TForm> dialog = NewForm();
    bool ownerDisabled = false;
    // Posted before ShowModal, so it runs inside the modal loop. There it records whether the
    // owner is disabled, then ends the loop with mrOk.
    Backend::Post([&] {
        ownerDisabled = !::IsWindowEnabled(WindowOf(owner.get()));
        dialog->SetModalResult(mrOk);
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_TRUE(ownerDisabled);
    // After the loop the owner is enabled again and the dialog is hidden.
    EXPECT_TRUE(::IsWindowEnabled(WindowOf(owner.get())));
    EXPECT_FALSE(dialog->Visible());
    owner->Hide();
}

TEST_F(Win32Backend, QuitEndsTheModalLoopAndReachesTheLoopOutside) {
    TComponentPtr<TForm> dialog = NewForm();
    // A Quit posted into the modal loop ends it with mrCancel.
    Backend::Post([] { Backend::Quit(); });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_FALSE(dialog->Visible());
    MSG msg;
    // The quit message is still queued after ShowModal returns; PM_REMOVE takes it out so it does
    // not end later tests.
    EXPECT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(Win32Backend, PostedCallsRunOnceUnlessTheirFormIsGone) {
    int applicationCalls = 0, formCalls = 0;
    Backend::Post([&] { ++applicationCalls; });
    TComponentPtr<TForm> kept = NewForm();
    // Calls posted to a form's peer; the static_cast takes a form's peer to be a TFormPeer.
    static_cast<TFormPeer*>(kept->Peer())->Post([&] { ++formCalls; });
    TComponentPtr<TForm> gone = NewForm();
    static_cast<TFormPeer*>(gone->Peer())->Post([&] { formCalls += 100; });
    // The form is destroyed before the queue runs, so its call, which would add 100, must never
    // run.
    gone.reset();
    Application->ProcessMessages();
    // A second pass shows that each call runs once, not once per pass.
    Application->ProcessMessages();
    EXPECT_EQ(applicationCalls, 1);
    EXPECT_EQ(formCalls, 1);
}

TEST_F(Win32Backend, TextExtentCountsLinesAndWrapsWords) {
    TFont font;
    font.SetName("Tahoma");
    font.SetHeight(-13);
    const int line = Backend::LineHeight(font);
    EXPECT_GT(line, 10);
    // Every line counts one line height, an empty one included, so both texts are three lines
    // tall.
    EXPECT_EQ(Backend::TextExtent(font, "A\nB\nC").Height, 3 * line);
    EXPECT_EQ(Backend::TextExtent(font, "A\n\nC").Height, 3 * line);
    EXPECT_GT(Backend::TextExtent(font, "WWWW").Width, Backend::TextExtent(font, "W").Width);
    // With a width limit of 60 the words wrap onto more than one line, and no line is wider than
    // the limit.
    const TSize wrapped = Backend::TextExtent(font, "word word word word word", 60);
    EXPECT_GT(wrapped.Height, line);
    EXPECT_LE(wrapped.Width, 60);
    // A bigger font is taller.
    TFont big;
    big.SetName("Tahoma");
    big.SetHeight(-26);
    EXPECT_GT(Backend::LineHeight(big), line);
}

TEST_F(Win32Backend, PicturesByName) {
    const struct {
        const char* Name;
        bool Found;
    } cases[] = {
        {"system/question", true}, {"system/warning", true}, {"system/error", true},     {"system/information", true},
        {"system/settings", true}, {"krsettings", true},     {"no such picture", false}, {"", false},
    };
    TComponentPtr<TForm> form = NewForm();
    auto* image = Add<TImage>(form.get());
    for (const auto& c : cases) {
        image->SetPicture(c.Name);
        EXPECT_EQ(image->HasPicture(), c.Found) << c.Name;
    }
}

TEST_F(Win32Backend, ProgramFileIsTheRunningExecutable) {
    const std::string file = Backend::ProgramFile();
    // Asserting at least four characters keeps the substr of the last four in range.
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(file.substr(file.size() - 4), ".exe");
}

} // namespace
