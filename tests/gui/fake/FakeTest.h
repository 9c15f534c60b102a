// The fixture of the tests over the fake backend.
#pragma once

#include <deque>
#include <functional>

#include <gtest/gtest.h>

#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "tests/gui/fake/FakeBackend.h"

// Starts from a quiet fake and fails a test that left error boxes it did not expect, or calls that
// never ran.
class FakeGuiTest : public ::testing::Test {
protected:
    void SetUp() override { Fake::Reset(); }
    void TearDown() override {
        EXPECT_EQ(Fake::ErrorBoxes(), std::vector<std::string>{}) << "error boxes no test expected";
        EXPECT_EQ(Fake::PendingCalls(), 0u);
        EXPECT_TRUE(FSteps.empty()) << "steps left undone";
        Fake::SetIdleHandler(nullptr);
    }

    // What the user does in modal loops, one step each time a loop has nothing left to do, so
    // that what a step posted has run before the next one.
    void UserSteps(std::vector<std::function<void()>> steps) {
        FSteps.assign(steps.begin(), steps.end());
        Fake::SetIdleHandler([this](TForm*) {
            if (FSteps.empty())
                return false;
            const std::function<void()> step = std::move(FSteps.front());
            FSteps.pop_front();
            step();
            return true;
        });
    }

    // A form as CreateForm makes it, freed at the end of the test.
    static TComponentPtr<TForm> NewForm() { return TComponentPtr<TForm>(CreateForm<TForm>(nullptr)); }

private:
    std::deque<std::function<void()>> FSteps;
};

inline std::ostream& operator<<(std::ostream& out, const TRect& r) {
    return out << "{" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << "}";
}

inline std::ostream& operator<<(std::ostream& out, const TSize& s) {
    return out << s.Width << "x" << s.Height;
}

// Left, top, width, height, as SetBounds takes them.
inline TRect Box(int left, int top, int width, int height) {
    return TRect{left, top, left + width, top + height};
}
