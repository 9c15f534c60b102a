// Every window's captions in the faces that stand in for the designed ones: each label, check box,
// radio button, group box and button caption fits the bounds the window was designed with, and
// no control runs into a sibling.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EveryWindow.h"
#include "TestForms.h"
#include "forms/FarCardsSettings.h"
#include "forms/KRSettings.h"
#include "forms/PasswordSetForm.h"
#include "forms/Pswd.h"

using namespace formtest;
using testsupport::TempDir;

namespace {

// The least room between a caption and the control beside it: half the smallest in the design.
constexpr int MinGap = 3;

bool Intersect(const TRect& a, const TRect& b) {
    return a.Width() > 0 && a.Height() > 0 && b.Width() > 0 && b.Height() > 0 && a.Left < b.Right && b.Left < a.Right &&
           a.Top < b.Bottom && b.Top < a.Bottom;
}

// The room a control's caption takes from its left edge, or -1 for a control without one.
int CaptionWidth(TControl* control) {
    if (dynamic_cast<TLabel*>(control) || dynamic_cast<TCheckBox*>(control) || dynamic_cast<TButton*>(control))
        return TestDriver::CaptionRoom(control);
    if (auto* group = dynamic_cast<TGroupBox*>(control))
        return group->Caption().empty() ? -1 : 2 * MinGap + TestDriver::CaptionRoom(group);
    return -1;
}

// The area a control takes among its siblings: a caption's own extent and the gap it needs.
TRect Footprint(TControl* control) {
    const TRect bounds = control->BoundsRect();
    if (dynamic_cast<TLabel*>(control) || dynamic_cast<TCheckBox*>(control))
        return TRect{bounds.Left, bounds.Top, bounds.Left + CaptionWidth(control) + MinGap, bounds.Bottom};
    return bounds;
}

// Checks every visible control inside parent, and their children in turn.
void CheckCaptions(TWinControl* parent) {
    std::vector<TControl*> shown;
    for (int i = 0; i < parent->ControlCount(); ++i)
        if (parent->Controls(i)->Visible())
            shown.push_back(parent->Controls(i));
    for (TControl* control : shown) {
        SCOPED_TRACE(control->Name());
        if (const int width = CaptionWidth(control); width >= 0) {
            if (dynamic_cast<TLabel*>(control)) {
                EXPECT_LE(control->Left() + width, parent->ClientWidth()) << "runs out of its parent";
            } else {
                EXPECT_LE(width, control->Width()) << "caption does not fit its control";
            }
        }
        if (auto* group = dynamic_cast<TRadioGroup*>(control)) {
            for (int i = 0; i < static_cast<int>(group->Items().size()); ++i) {
                EXPECT_LE(TestDriver::ItemCaptionRoom(group, i), TestDriver::ItemWidth(group, i)) << "item " << i;
            }
        }
        for (TControl* sibling : shown)
            if (sibling != control && sibling->ComponentIndex() > control->ComponentIndex()) {
                EXPECT_FALSE(Intersect(Footprint(control), Footprint(sibling)))
                    << control->Name() << " " << Footprint(control) << " runs into " << sibling->Name() << " "
                    << Footprint(sibling);
            }
        if (auto* container = dynamic_cast<TWinControl*>(control))
            CheckCaptions(container);
    }
}

class CaptionFitTest : public FormTest {
protected:
    TempDir Dir;
};

TEST_F(CaptionFitTest, DesignedFacesHaveTheirStandIns) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has the designed faces themselves; the stand-ins are those of the Linux build "
                    "(Wine draws Arial and MS Sans Serif with faces of its own)";
#endif
    struct Case {
        const char* designed;
        const char* standIn;
        const char* package;
    };
    const Case cases[] = {
        {"Tahoma", "Tahoma", "fonts-wine"},
        {"MS Sans Serif", "Tahoma", "fonts-wine"},
        {"Arial", "Liberation Sans", "fonts-liberation2"},
    };
    for (const Case& c : cases) {
        TFont font;
        font.SetName(c.designed);
        font.SetHeight(-13);
        EXPECT_EQ(TestDriver::ResolvedFamily(font), c.standIn)
            << c.designed << " has no stand-in of its widths: is " << c.package << " installed (./dev.sh does it)?";
    }
}

TEST_F(CaptionFitTest, EveryWindowsCaptionsFitTheirDesignedBounds) {
    if (guitest::RunsUnderWine())
        GTEST_SKIP() << "Wine draws Tahoma and MS Sans Serif with faces of its own, hinted wider than Windows' at "
                        "the designed sizes; where captions fit is a matter of the system's fonts";
    for (const TWindowCase& c : EveryWindow(Dir)) {
        SCOPED_TRACE(c.What);
        TComponentPtr<TForm> form = c.Open();
        form->Show();
        ASSERT_TRUE(guitest::WaitFor([&] { return form->Visible(); }));
        CheckCaptions(form.get());
    }
}

} // namespace
