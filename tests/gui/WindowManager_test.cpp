// Placement under a real window manager, whose frame arrives only after the window is mapped: the
// outer size the forms ask for includes that frame, and the outer window is centred. CTest runs
// these on a private X display with openbox (with-window-manager.sh); headless they are skipped.
#include <gtest/gtest.h>

#include "TestForms.h"
#include "forms/KRSettings.h"
#include "forms/PasswordSetForm.h"

using namespace formtest;
using testsupport::TempDir;

namespace {

// The outer window as the window system has it: the client area and around it the frame the
// window manager says it drew.
TRect OuterRect(const TForm* form) {
    return TestDriver::ShownOuterBounds(form);
}

class WindowManagerTest : public FormTest {
protected:
    void SetUp() override {
        if (!TestDriver::HasWindowManager())
            GTEST_SKIP() << "needs an X display with a window manager (ctest runs it under openbox)";
    }

    // Waits for the frame: the outer window is then larger than its client area.
    static bool Framed(const TForm* form) {
        return guitest::WaitFor([form] { return TestDriver::WindowFramed(form); });
    }

    TempDir Dir;
};

TEST_F(WindowManagerTest, MainWindowIsTheWorkAreaLess60HighFrameIncludedAndCentred) {
    auto form = StartWindow<TFormKestrelSettings>(Dir, *TreeWithPassword());
    form->Show();
    ASSERT_TRUE(Framed(form.get()));
    const TRect area = form->Monitor().WorkareaRect();
    const int width = OuterRect(form.get()).Width();
    const int height = area.Height() - 60;
    const TRect expected{area.Left + (area.Width() - width) / 2, area.Top + 30,
                         area.Left + (area.Width() - width) / 2 + width, area.Top + 30 + height};
    // The frame's late arrival moves and resizes the window once more.
    EXPECT_TRUE(guitest::WaitFor([&] { return OuterRect(form.get()) == expected; }))
        << "outer " << OuterRect(form.get()) << ", expected " << expected;
    // The form's own account agrees with the window system's.
    EXPECT_EQ(form->BoundsRect(), expected);
    EXPECT_LT(form->ClientHeight(), height);
}

TEST_F(WindowManagerTest, ScreenCentredDialogKeepsItsClientSizeAndItsFrameIsCentred) {
    TComponentPtr<TDlgSetValue> dialog(CreateForm<TDlgSetValue>(Application));
    dialog->Show();
    ASSERT_TRUE(Framed(dialog.get()));
    const TRect area = dialog->Monitor().WorkareaRect();
    EXPECT_TRUE(guitest::WaitFor([&] {
        const TRect outer = OuterRect(dialog.get());
        return outer.Left == area.Left + (area.Width() - outer.Width()) / 2 &&
               outer.Top == area.Top + (area.Height() - outer.Height()) / 2;
    })) << "outer "
        << OuterRect(dialog.get()) << " in " << area;
    EXPECT_EQ(dialog->ClientWidth(), 387);
    EXPECT_EQ(dialog->ClientHeight(), 196);
    EXPECT_EQ(dialog->BoundsRect(), OuterRect(dialog.get()));
}

} // namespace
