// Layout: top-aligned stacking with margins, the vertical scroll bar, anchors, scaling, border
// styles and placement on the screen.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

namespace {

TRect Bounds(const TControl* c) {
    return c->BoundsRect();
}
// Converts width and height into TRect's right and bottom edges: At(3, 3, 394, 94) is {3, 3, 397,
// 97}.
TRect At(int left, int top, int width, int height) {
    return TRect{left, top, left + width, top + height};
}

// The card-interface form's stack, in miniature: two group boxes with margins, one without.
class TStackForm : public TForm {
public:
    // The stack is 380 high: 3 + 94 + 3 for Api, the same 100 for RKeeper, and 180 for Log with no
    // margins. This fits the 600-high client area, so there is no scroll bar at first.
    explicit TStackForm(TComponent* AOwner) : TForm(AOwner) {
        SetCaption("Стопка");
        SetClientWidth(400);
        SetClientHeight(600);
        SetAutoScroll(true);
        // Created out of order: the stack follows the design positions.
        Log = Box("GroupBoxLog", 0, 200, 400, 180, false);
        // With margins the box is 3 pixels in from each side: 394 = 400 - 3 - 3. RKeeper's top of
        // 103 is Api's 3 + 94 + 3 plus its own top margin of 3.
        Api = Box("GroupBoxAPI", 3, 3, 394, 94, true);
        RKeeper = Box("GroupBoxRKeeper", 3, 103, 394, 94, true);
    }

    // The align is set last, after the bounds and margins, so the box joins the top-aligned stack
    // with its design Top already in place.
    TGroupBox* Box(const std::string& name, int left, int top, int width, int height, bool margins) {
        auto* box = new TGroupBox(this);
        box->SetName(name);
        box->SetParent(this);
        box->SetBounds(left, top, width, height);
        box->SetAlignWithMargins(margins);
        box->SetAlign(alTop);
        return box;
    }

    TGroupBox* Api;
    TGroupBox* RKeeper;
    TGroupBox* Log;
};

// Reads the scroll bar as the window system shows it, through the test driver, not as the form
// reports it.
int ScrollBarWidth(TForm* form) {
    return TestDriver::ShownVertScrollBar(form).Width;
}

TEST(LayoutTest, TopAlignedControlsStackWithTheirMargins) {
    TComponentPtr<TStackForm> form(CreateForm<TStackForm>(nullptr));
    EXPECT_EQ(Bounds(form->Api), At(3, 3, 394, 94));
    EXPECT_EQ(Bounds(form->RKeeper), At(3, 103, 394, 94));
    EXPECT_EQ(Bounds(form->Log), At(0, 200, 400, 180));
    EXPECT_FALSE(form->VertScrollBarVisible());

    // A hidden control takes no room; shown again it returns to its place.
    form->Api->Hide();
    // With Api hidden, RKeeper keeps only its own top margin, 3. Log then starts at 3 + 94 + 3 =
    // 100.
    EXPECT_EQ(Bounds(form->RKeeper), At(3, 3, 394, 94));
    EXPECT_EQ(Bounds(form->Log), At(0, 100, 400, 180));
    // Top 0 puts Api before RKeeper in the stack's order again before it is shown.
    form->Api->SetTop(0);
    form->Api->Show();
    EXPECT_EQ(Bounds(form->Api), At(3, 3, 394, 94));
    EXPECT_EQ(Bounds(form->Log), At(0, 200, 400, 180));

    // A new height moves the ones below.
    form->Api->SetHeight(50);
    // With Api's height at 50, RKeeper starts at 3 + 50 + 3 + 3 = 59, and Log at 59 + 94 + 3 =
    // 156.
    EXPECT_EQ(Bounds(form->RKeeper), At(3, 59, 394, 94));
    EXPECT_EQ(Bounds(form->Log), At(0, 156, 400, 180));

    // Wider client area, wider controls.
    form->SetClientWidth(500);
    // 494 = 500 - 3 - 3 for the box with margins. Log, which has no margins, takes the full 500.
    EXPECT_EQ(form->RKeeper->Width(), 494);
    EXPECT_EQ(form->Log->Width(), 500);
}

TEST(LayoutTest, ScrollBarAppearsWhenTheStackIsTallerThanTheClientArea) {
    TComponentPtr<TStackForm> form(CreateForm<TStackForm>(nullptr));
    // 380 is more than 300, so AutoScroll must show the vertical bar.
    form->SetClientHeight(300); // the stack is 380 high
    ASSERT_TRUE(form->VertScrollBarVisible());
    const int bar = ScrollBarWidth(form.get());
    // The bar takes its width out of the client area, so every top-aligned control narrows by the
    // same amount.
    EXPECT_EQ(form->ClientWidth(), 400 - bar);
    EXPECT_EQ(form->Api->Width(), 394 - bar);
    EXPECT_EQ(form->Log->Width(), 400 - bar);

    form->Show();
    // The scroll range Maximum is 80 = 380 - 300, the part of the stack below the client area.
    // WaitFor polls until the shown window reports it.
    ASSERT_TRUE(guitest::WaitFor([&] { return TestDriver::ShownVertScrollBar(form.get()).Maximum == 80; }))
        << TestDriver::ShownVertScrollBar(form.get()).Maximum;
    EXPECT_TRUE(TestDriver::ShownVertScrollBar(form.get()).Visible);

    // Without Log the stack is 200 high, which fits in 300, so the bar goes and the full 400 width
    // comes back.
    form->Log->Hide();
    EXPECT_FALSE(form->VertScrollBarVisible());
    EXPECT_EQ(form->ClientWidth(), 400);
    EXPECT_EQ(form->Api->Width(), 394);

    form->Log->Show();
    // A client height equal to the stack height, 380, shows no bar; the bar appears only when the
    // stack is strictly taller.
    form->SetClientHeight(380);
    EXPECT_FALSE(form->VertScrollBarVisible());
    form->SetAutoScroll(false);
    // With AutoScroll off, even a 100-high client area shows no bar.
    form->SetClientHeight(100);
    EXPECT_FALSE(form->VertScrollBarVisible());
}

TEST(LayoutTest, AnchorsKeepTheDistanceToTheRightEdge) {
    TComponentPtr<TForm> form(CreateForm<TForm>(nullptr));
    form->SetClientWidth(500);
    form->SetClientHeight(300);
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetBounds(0, 0, 300, 100);
    auto* stretching = new TEdit(form.get());
    stretching->SetParent(panel);
    stretching->SetBounds(10, 10, 200, 24);
    stretching->SetAnchors(akLeft | akTop | akRight);
    auto* moving = new TButton(form.get());
    moving->SetParent(panel);
    moving->SetBounds(220, 40, 70, 25);
    moving->SetAnchors(akTop | akRight);
    auto* bottom = new TButton(form.get());
    bottom->SetParent(panel);
    bottom->SetBounds(10, 70, 70, 25);
    bottom->SetAnchors(akLeft | akBottom);
    auto* fixed = new TEdit(form.get());
    fixed->SetParent(panel);
    fixed->SetBounds(100, 70, 50, 24);

    // The panel grows by 100 in width and 30 in height. Its children should react only as far as
    // their anchors say.
    panel->SetBounds(0, 0, 400, 130);
    // Anchored left and right, the edit stretches by the full 100: 200 becomes 300.
    EXPECT_EQ(Bounds(stretching), At(10, 10, 300, 24));
    // Anchored right only, the button keeps its gap of 300 - 290 = 10 to the right edge, so its
    // left moves from 220 to 320.
    EXPECT_EQ(Bounds(moving), At(320, 40, 70, 25));
    // Anchored to the bottom, the button keeps its gap of 100 - 95 = 5 below it, so its top moves
    // from 70 to 100.
    EXPECT_EQ(Bounds(bottom), At(10, 100, 70, 25));
    // The edit with no anchors set keeps its bounds.
    EXPECT_EQ(Bounds(fixed), At(100, 70, 50, 24));

    // Set again by the program, the bounds become the new reference.
    stretching->SetWidth(100);
    panel->SetWidth(450);
    // After SetWidth(100), the right gap is 400 - 110 = 290. Widening the panel by 50 then gives
    // 100 + 50 = 150.
    EXPECT_EQ(stretching->Width(), 150);
}

TEST(LayoutTest, AlignedChildOfAGroupBoxStaysBelowItsCaption) {
    TComponentPtr<TForm> form(CreateForm<TForm>(nullptr));
    auto* box = new TGroupBox(form.get());
    box->SetParent(form.get());
    box->SetCaption("Подпись");
    box->SetBounds(0, 0, 200, 150);
    auto* panel = new TPanel(form.get());
    panel->SetParent(box);
    panel->SetHeight(30);
    panel->SetAlign(alTop);
    const int caption = TestDriver::LineHeight(box);
    // The top-aligned panel sits 2 pixels in from the box's left and right, 196 = 200 - 2 - 2, and
    // 2 pixels below the caption's line height.
    EXPECT_EQ(Bounds(panel), At(2, caption + 2, 196, 30));
}

TEST(LayoutTest, ScaleByMultipliesBoundsAndOwnFonts) {
    TComponentPtr<TForm> form(CreateForm<TForm>(nullptr));
    form->SetClientWidth(300);
    form->SetClientHeight(200);
    auto* edit = new TEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 20, 100, 24);
    auto* label = new TLabel(form.get());
    label->SetParent(form.get());
    label->SetAutoSize(false);
    label->SetBounds(10, 60, 41, 16);
    label->Font()->SetSize(10);
    const int formFontSize = form->Font()->Size();

    // ScaleBy(3, 2) multiplies by 3/2. Here it scales bounds, client size and fonts that are not
    // taken from the parent.
    form->ScaleBy(3, 2);
    // 10, 20, 100 and 24 become 15, 30, 150 and 36.
    EXPECT_EQ(Bounds(edit), At(15, 30, 150, 36));
    EXPECT_EQ(Bounds(label), At(15, 90, 62, 24)); // 61.5 rounds up
    // The label's own font size, 10, becomes 15.
    EXPECT_EQ(label->Font()->Size(), 15);
    EXPECT_EQ(form->ClientWidth(), 450);
    EXPECT_EQ(form->ClientHeight(), 300);
    // The form's font size is scaled with MulDiv, so the expected value uses the same rounding as
    // the code.
    EXPECT_EQ(form->Font()->Size(), MulDiv(formFontSize, 3, 2));
    // The edit still takes its font from the form, so it gets no separate font of its own.
    EXPECT_TRUE(edit->ParentFont());
}

TEST(LayoutTest, DialogBorderFixesTheSize) {
    TComponentPtr<TForm> form(CreateForm<TForm>(nullptr));
    form->SetBorderStyle(bsDialog);
    form->SetClientWidth(387);
    form->SetClientHeight(196);
    // A dialog border makes the shown minimum and maximum client sizes both equal to the client
    // size, so the user cannot resize it.
    const TSizeConstraints limits = TestDriver::ShownClientSizeLimits(form.get());
    EXPECT_EQ(limits.MinWidth, 387);
    EXPECT_EQ(limits.MinHeight, 196);
    EXPECT_EQ(limits.MaxWidth, 387);
    EXPECT_EQ(limits.MaxHeight, 196);
    EXPECT_EQ(form->BorderStyle(), bsDialog);
}

TEST(LayoutTest, ScreenCentredFormIsCentredInTheWorkArea) {
    TComponentPtr<TForm> form(CreateForm<TForm>(nullptr));
    form->SetClientWidth(387);
    form->SetClientHeight(196);
    form->SetPosition(poScreenCenter);
    form->Show();
    const TRect area = form->Monitor().WorkareaRect();
    EXPECT_EQ(area, TestDriver::ShownWorkArea());
    // The outer size includes the frame once the window exists.
    EXPECT_EQ(form->Width(), 387 + TestDriver::ShownOuterBounds(form.get()).Width() -
                                 TestDriver::ShownClientBounds(form.get()).Width());
    // The outer window, frame included, is centred with integer division. For example, a work area
    // 1000 wide and a form 401 wide give a left of 299.
    EXPECT_EQ(form->Left(), area.Left + (area.Width() - form->Width()) / 2);
    EXPECT_EQ(form->Top(), area.Top + (area.Height() - form->Height()) / 2);

    // Outer bounds set on a shown form keep the frame outside the client area.
    form->SetBounds(10, 20, 300, 200);
    EXPECT_EQ(form->Left(), 10);
    EXPECT_EQ(form->Top(), 20);
    EXPECT_EQ(form->Width(), 300);
    EXPECT_EQ(form->Height(), 200);
}

} // namespace
