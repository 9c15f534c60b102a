// Controls and what their peers are told: parent, bounds, visibility, enabled state, fonts, text.
#include "tests/gui/fake/FakeTest.h"

namespace {

using ControlPeer = FakeGuiTest;

// AutoSize is turned off first, so the label keeps the 70x20 it is given instead of being measured
// from its caption.
TEST_F(ControlPeer, ParentBoundsAndVisibilityReachThePeer) {
    auto form = NewForm();
    auto* label = new TLabel(form.get());
    label->SetAutoSize(false);
    label->SetBounds(5, 6, 70, 20);
    // The test holds this one peer reference through every later step, so the same peer is
    // expected to outlive the parent changes and the hiding and showing below.
    const Fake::TPeerBase& peer = Fake::Peer(label);
    // Out of every window a control is hidden, whatever its own flag.
    EXPECT_EQ(peer.Parent, nullptr);
    EXPECT_FALSE(peer.VisibleFlag);
    EXPECT_EQ(peer.Bounds, Box(5, 6, 70, 20));

    label->SetParent(form.get());
    EXPECT_EQ(peer.Parent, form->Peer());
    // The peer becomes visible once the label has a parent. Showing stays false until the form
    // itself is shown, because it needs the whole parent chain to be visible.
    EXPECT_TRUE(peer.VisibleFlag);
    EXPECT_FALSE(label->Showing());
    form->Show();
    EXPECT_TRUE(label->Showing());

    label->Hide();
    EXPECT_FALSE(peer.VisibleFlag);
    EXPECT_FALSE(label->Showing());
    // Once the label loses its parent, Show sets only the label's own Visible flag. The peer stays
    // hidden until the label is parented again.
    label->SetParent(nullptr);
    label->Show();
    EXPECT_TRUE(label->Visible());
    EXPECT_FALSE(peer.VisibleFlag);
    // Removing the parent takes the label out of the form's Controls list. The form still owns it
    // as a component, because the label was created with the form as owner.
    EXPECT_EQ(form->ControlCount(), 0);
    // Parenting again brings back both the peer flag and Showing, since the form is already shown
    // by now.
    label->SetParent(form.get());
    EXPECT_TRUE(peer.VisibleFlag);
    EXPECT_TRUE(label->Showing());
}

TEST_F(ControlPeer, ReparentingMovesTheControlBetweenParents) {
    auto form = NewForm();
    auto* first = new TPanel(form.get());
    first->SetParent(form.get());
    auto* second = new TPanel(form.get());
    second->SetParent(form.get());
    auto* button = new TButton(form.get());
    // The second SetParent must take the button out of the first panel's list. The counts below
    // check that it is not left in both lists.
    button->SetParent(first);
    button->SetParent(second);
    EXPECT_EQ(first->ControlCount(), 0);
    ASSERT_EQ(second->ControlCount(), 1);
    EXPECT_EQ(second->Controls(0), button);
    EXPECT_EQ(Fake::Peer(button).Parent, second->Peer());
    // ParentForm walks up the parent chain from the second panel to the form. The button's owner
    // plays no part in this.
    EXPECT_EQ(button->ParentForm(), form.get());
    // A control cannot be made its own parent.
    EXPECT_THROW(second->SetParent(second), EInvalidOperation);
    // A child goes with its parent, though the form owns it.
    first->Free();
    second->Free();
    // The button is owned by the form but parented to the second panel. Freeing that panel frees
    // the button and takes it out of the form's components, which leaves the count at zero.
    EXPECT_EQ(form->ComponentCount(), 0);
}

TEST_F(ControlPeer, DisabledParentKeepsChildrenFromTheFocus) {
    auto form = NewForm();
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    auto* edit = new TEdit(form.get());
    edit->SetParent(panel);
    form->Show();
    EXPECT_TRUE(edit->CanFocus());
    // Disabling the panel changes only the panel's own peer. The edit's peer stays enabled, yet
    // CanFocus also checks the ancestors and so turns false.
    panel->SetEnabled(false);
    EXPECT_FALSE(Fake::Peer(panel).Enabled);
    EXPECT_TRUE(Fake::Peer(edit).Enabled);
    EXPECT_FALSE(edit->CanFocus());
    // The panel is enabled again, so the following check shows that a hidden ancestor blocks the
    // focus on its own account.
    panel->SetEnabled(true);
    panel->Hide();
    EXPECT_FALSE(edit->CanFocus());
}

TEST_F(ControlPeer, ParentFontUntilTheControlGetsItsOwn) {
    auto form = NewForm();
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    auto* label = new TLabel(form.get());
    label->SetParent(panel);
    auto* edit = new TEdit(form.get());
    edit->SetParent(panel);
    // This is the fake's default font: Tahoma, height -11, no style, window-text colour.
    EXPECT_EQ(Fake::Peer(label).Font, (Fake::TFontInfo{"Tahoma", -11, 0, clWindowText}));

    // The panel and the label both still follow their parents, so a change to the form's font
    // reaches both peers.
    form->Font()->SetHeight(-13);
    EXPECT_EQ(Fake::Peer(panel).Font.Height, -13);
    EXPECT_EQ(Fake::Peer(label).Font.Height, -13);
    EXPECT_EQ(label->Font()->Height(), -13);
    EXPECT_TRUE(label->ParentFont());

    // Any change through Font() makes the font the control's own, and its children's.
    panel->Font()->SetStyle(fsBold);
    EXPECT_FALSE(panel->ParentFont());
    EXPECT_EQ(Fake::Peer(panel).Font, (Fake::TFontInfo{"Tahoma", -13, fsBold, clWindowText}));
    EXPECT_EQ(Fake::Peer(edit).Font.Style, static_cast<TFontStyles>(fsBold));
    // The form's new name stops at the panel, which now has its own font. The edit inherits from
    // the panel, so it keeps Tahoma.
    form->Font()->SetName("Arial");
    EXPECT_EQ(Fake::Peer(edit).Font.Name, "Tahoma");

    // The red colour gives the edit a font of its own, frozen at -13. The panel's height change
    // below therefore reaches the label, which still follows its parent, but not the edit.
    edit->Font()->SetColor(clRed);
    panel->Font()->SetHeight(-20);
    EXPECT_EQ(Fake::Peer(label).Font.Height, -20);
    EXPECT_EQ(Fake::Peer(edit).Font, (Fake::TFontInfo{"Tahoma", -13, fsBold, clRed}));

    // Following the parent again drops the panel's bold style and takes the form's current font,
    // Arial -13. The label follows this change, but the edit keeps its own red font.
    panel->SetParentFont(true);
    EXPECT_EQ(Fake::Peer(panel).Font, (Fake::TFontInfo{"Arial", -13, 0, clWindowText}));
    EXPECT_EQ(Fake::Peer(label).Font.Name, "Arial");
    EXPECT_EQ(Fake::Peer(edit).Font.Color, clRed);
}

TEST_F(ControlPeer, ParentFontFollowsANewParent) {
    auto form = NewForm();
    auto* big = new TPanel(form.get());
    big->SetParent(form.get());
    big->Font()->SetHeight(-24);
    auto* label = new TLabel(form.get());
    label->SetParent(form.get());
    label->SetCaption("ab");
    // In the default font the two characters of "ab" take one 13-pixel line.
    EXPECT_EQ(label->Height(), 13);
    label->SetParent(big);
    // The label still follows its parent's font, so moving it under the panel gives it the panel's
    // -24 height.
    EXPECT_EQ(Fake::Peer(label).Font.Height, -24);
    // AutoSize measures in the new font.
    EXPECT_EQ(label->Width(), 24);
    EXPECT_EQ(label->Height(), 26);
}

TEST_F(ControlPeer, ImageKnowsWhetherThePeerFoundItsPicture) {
    auto form = NewForm();
    auto* image = new TImage(form.get());
    // When the peer cannot find a picture by the given name, HasPicture stays false. A name it
    // knows turns HasPicture true.
    image->SetPicture("missing-picture");
    EXPECT_FALSE(image->HasPicture());
    image->SetPicture("krsettings-32");
    EXPECT_TRUE(image->HasPicture());
    // Stretching and centring go with the picture.
    image->SetStretch(true);
    image->SetCenter(true);
    const Fake::TImagePeer& peer = Fake::Image(image);
    EXPECT_EQ(peer.Picture, "krsettings-32");
    EXPECT_TRUE(peer.Stretch);
    EXPECT_TRUE(peer.Center);
}

// Given holds the raw bytes passed to the control. Kept holds the text the control is expected to
// store after invalid bytes are replaced.
struct TTextCase {
    const char* Given;
    const char* Kept;
};

// Only Kept is printed, because Given may not be valid UTF-8.
void PrintTo(const TTextCase& c, std::ostream* out) {
    *out << c.Kept;
}

class ControlText : public FakeGuiTest, public ::testing::WithParamInterface<TTextCase> {};

// Invalid UTF-8 is kept as the widgets read it: each byte that starts no valid sequence is one U+FFFD.
TEST_P(ControlText, InvalidUtf8IsReplacedOnceAndReachesThePeerOnce) {
    auto form = NewForm();
    auto* label = new TLabel(form.get());
    auto* edit = new TEdit(form.get());
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    // Each text is set twice. The second set has to be seen as no change, which means the stored
    // text, already replaced, is compared with the replaced input. That is why the peer gets one
    // text call and OnChange fires once.
    for (int i = 0; i < 2; ++i) {
        label->SetCaption(GetParam().Given);
        edit->SetText(GetParam().Given);
    }
    EXPECT_EQ(label->Caption(), GetParam().Kept);
    EXPECT_EQ(Fake::Peer(label).Caption, GetParam().Kept);
    EXPECT_EQ(Fake::Peer(label).TextCalls, 1);
    EXPECT_EQ(edit->Text(), GetParam().Kept);
    EXPECT_EQ(changes, 1);
}

INSTANTIATE_TEST_SUITE_P(Utf8, ControlText,
                         ::testing::Values(TTextCase{"Привет", "Привет"},
                                           TTextCase{"a\xFF"
                                                     "b",
                                                     "a\uFFFD"
                                                     "b"},
                                           TTextCase{"\xD0", "\uFFFD"},
                                           TTextCase{"\xC0\xAF", "\uFFFD\uFFFD"},           // overlong
                                           TTextCase{"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"}, // surrogate
                                           TTextCase{"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"}));

// ---------------------------------------------------------------------------------------------
// Alignment and anchors

using Alignment = FakeGuiTest;

// Bounds are set before the alignment, so the alignment overwrites only the sides it controls. The
// tests rely on the given height surviving an alTop or alBottom.
TPanel* AddPanel(TWinControl* parent, TAlign align, const TRect& bounds) {
    auto* panel = new TPanel(parent);
    panel->SetParent(parent);
    panel->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    panel->SetAlign(align);
    return panel;
}

// The form's client area starts at 320x240. The top panel takes 0 to 20. The second panel, with
// margins 4,5,6,7, sits at 20+5=25, is 320-4-6=310 wide and uses rows up to 25+30+7=62. The bottom
// panel sits at 240-40=200, and the client panel fills 62 to 200, which is 138 high.
TEST_F(Alignment, StackedChildrenFollowTheFormsClientAreaAndVisibility) {
    auto form = NewForm();
    TPanel* top = AddPanel(form.get(), alTop, Box(0, 0, 50, 20));
    TPanel* second = AddPanel(form.get(), alTop, Box(0, 100, 50, 30));
    TPanel* bottom = AddPanel(form.get(), alBottom, Box(0, 0, 50, 40));
    TPanel* client = AddPanel(form.get(), alClient, Box(0, 0, 5, 5));
    second->SetAlignWithMargins(true);
    second->SetMargins(4, 5, 6, 7);
    EXPECT_EQ(top->BoundsRect(), Box(0, 0, 320, 20));
    EXPECT_EQ(second->BoundsRect(), Box(4, 25, 310, 30));
    EXPECT_EQ(bottom->BoundsRect(), Box(0, 200, 320, 40));
    EXPECT_EQ(client->BoundsRect(), Box(0, 62, 320, 138));
    EXPECT_EQ(Fake::Peer(client).Bounds, Box(0, 62, 320, 138));

    // A hidden one takes no room.
    top->Hide();
    EXPECT_EQ(second->BoundsRect(), Box(4, 5, 310, 30));
    top->Show();
    EXPECT_EQ(top->BoundsRect(), Box(0, 0, 320, 20));

    // At a 400x300 client area, the bottom panel moves to 300-40=260, the client panel is
    // 300-40-62=198 high and the second panel is 400-10=390 wide.
    form->SetClientWidth(400);
    form->SetClientHeight(300);
    EXPECT_EQ(second->BoundsRect(), Box(4, 25, 390, 30));
    EXPECT_EQ(bottom->BoundsRect(), Box(0, 260, 400, 40));
    EXPECT_EQ(client->BoundsRect(), Box(0, 62, 400, 198));

    // The user's resize of the shown window.
    form->Show();
    // The user resizes the client area to 200x150. The bottom panel lands at 150-40=110, leaving
    // the client panel 110-62=48 high.
    Fake::Form(form.get()).UserResize(200, 150);
    EXPECT_EQ(form->ClientWidth(), 200);
    EXPECT_EQ(bottom->BoundsRect(), Box(0, 110, 200, 40));
    EXPECT_EQ(client->BoundsRect(), Box(0, 62, 200, 48));
}

// Make creates the container with the given owner. Area is given as left, top, right and bottom
// edges, not as a width and height, because the test uses a.Right and a.Bottom directly as edges.
struct TContainerCase {
    const char* Name;
    std::function<TWinControl*(TComponent*)> Make;
    TRect Area; // where aligned children go in a 185x105 container
};

void PrintTo(const TContainerCase& c, std::ostream* out) {
    *out << c.Name;
}

class ContainerAlignment : public FakeGuiTest, public ::testing::WithParamInterface<TContainerCase> {};

TEST_P(ContainerAlignment, ChildrenStayInsideTheFrameAfterResizes) {
    auto form = NewForm();
    TWinControl* container = GetParam().Make(form.get());
    container->SetParent(form.get());
    container->SetBounds(10, 10, 185, 105);
    TPanel* top = AddPanel(container, alTop, Box(0, 0, 10, 20));
    TPanel* rest = AddPanel(container, alClient, Box(0, 0, 10, 10));
    const TRect& a = GetParam().Area;
    // The top panel takes the first 20 rows of the area, and the client panel takes the rest.
    EXPECT_EQ(top->BoundsRect(), (TRect{a.Left, a.Top, a.Right, a.Top + 20}));
    EXPECT_EQ(rest->BoundsRect(), (TRect{a.Left, a.Top + 20, a.Right, a.Bottom}));
    // The container grows by 100 in each direction, so the right and bottom edges of both children
    // move by 100 while their left and top edges stay put.
    container->SetBounds(10, 10, 285, 205);
    EXPECT_EQ(top->BoundsRect(), (TRect{a.Left, a.Top, a.Right + 100, a.Top + 20}));
    EXPECT_EQ(rest->BoundsRect(), (TRect{a.Left, a.Top + 20, a.Right + 100, a.Bottom + 100}));
}

INSTANTIATE_TEST_SUITE_P(
    Containers, ContainerAlignment,
    ::testing::Values(
        // Below the caption (a line of the font: 13) and inside the 2-pixel frame.
        TContainerCase{"GroupBox", [](TComponent* o) -> TWinControl* { return new TGroupBox(o); }, {2, 15, 183, 103}},
        TContainerCase{"RaisedPanel", [](TComponent* o) -> TWinControl* { return new TPanel(o); }, {1, 1, 184, 104}},
        TContainerCase{"PlainPanel",
                       [](TComponent* o) -> TWinControl* {
                           auto* panel = new TPanel(o);
                           // Without the outer bevel, the panel has no 1-pixel border, so its
                           // children fill it from 0,0 to 185,105.
                           panel->SetBevelOuter(bvNone);
                           return panel;
                       },
                       {0, 0, 185, 105}},
        TContainerCase{"BigFontGroupBox",
                       [](TComponent* o) -> TWinControl* {
                           auto* box = new TGroupBox(o);
                           // The font is set on the box itself, so the caption line grows with it.
                           // Lines of a -20 font are 22 high, in line with -11 giving 13 and -24
                           // giving 26 elsewhere, so the area starts at 22+2=24.
                           box->Font()->SetHeight(-20);
                           return box;
                       },
                       {2, 24, 183, 103}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Alignment, PanelBevelChangeRealignsAtOnce) {
    auto form = NewForm();
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    TPanel* inner = AddPanel(panel, alClient, Box(0, 0, 1, 1));
    // A new panel is 185x41. Its raised bevel takes 1 pixel on each side, leaving 183x39 at 1,1.
    EXPECT_EQ(inner->BoundsRect(), Box(1, 1, 183, 39));
    // Changing the bevel realigns the panel's children straight away, without waiting for a
    // resize.
    panel->SetBevelOuter(bvNone);
    EXPECT_EQ(Fake::Panel(panel).Bevel, bvNone);
    EXPECT_EQ(inner->BoundsRect(), Box(0, 0, 185, 41));
}

struct TAnchorCase {
    const char* Name;
    TAnchors Anchors;
    // The client area grows from 320x240 to 420x300. A right anchor moves the control 200 to 300,
    // a bottom anchor moves it 150 to 210, and a pair of opposite anchors stretches it instead (75
    // to 175 wide, 25 to 85 high).
    TRect After; // of a control at 200,150 75x25 after the form's client grows by 100x60
};

void PrintTo(const TAnchorCase& c, std::ostream* out) {
    *out << c.Name;
}

class Anchors : public FakeGuiTest, public ::testing::WithParamInterface<TAnchorCase> {};

TEST_P(Anchors, KeepTheirDistancesWhenTheParentResizes) {
    auto form = NewForm();
    auto* button = new TButton(form.get());
    button->SetParent(form.get());
    button->SetAnchors(GetParam().Anchors);
    button->SetBounds(200, 150, 75, 25);
    form->SetClientWidth(420);
    form->SetClientHeight(300);
    EXPECT_EQ(button->BoundsRect(), GetParam().After);
    EXPECT_EQ(Fake::Peer(button).Bounds, GetParam().After);
    // Back to the first size, back to the first place.
    form->SetClientWidth(320);
    form->SetClientHeight(240);
    EXPECT_EQ(button->BoundsRect(), Box(200, 150, 75, 25));
}

INSTANTIATE_TEST_SUITE_P(Kinds, Anchors,
                         ::testing::Values(TAnchorCase{"LeftTop", akLeft | akTop, Box(200, 150, 75, 25)},
                                           TAnchorCase{"RightBottom", akRight | akBottom, Box(300, 210, 75, 25)},
                                           TAnchorCase{"LeftRight", akLeft | akTop | akRight, Box(200, 150, 175, 25)},
                                           TAnchorCase{"All", akLeft | akTop | akRight | akBottom,
                                                       Box(200, 150, 175, 85)},
                                           TAnchorCase{"RightOnly", akRight | akTop, Box(300, 150, 75, 25)}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Anchors, InsideAResizedGroupBox) {
    auto form = NewForm();
    auto* box = new TGroupBox(form.get());
    box->SetParent(form.get());
    // The group box fills the form, so setting the client width to 500 makes the box 500 wide.
    box->SetAlign(alClient);
    auto* button = new TButton(form.get());
    button->SetParent(box);
    button->SetAnchors(akRight | akBottom);
    // The box grows by 500-320=180, so the right-anchored button moves from 230 to 410. Its top
    // stays at 200 because the form's height does not change.
    button->SetBounds(230, 200, 75, 25);
    form->SetClientWidth(500);
    EXPECT_EQ(box->Width(), 500);
    EXPECT_EQ(button->BoundsRect(), Box(410, 200, 75, 25));
}

// ---------------------------------------------------------------------------------------------
// AutoSize of labels, with the fake's 6-pixel characters and 13-pixel lines of the default font

struct TAutoSizeCase {
    const char* Name;
    const char* Caption;
    bool WordWrap;
    int FontHeight;
    // In the wrapped cases the label's given width of 60 is kept. Otherwise the width is measured
    // from the caption.
    TSize Size; // of a label 60 wide
};

void PrintTo(const TAutoSizeCase& c, std::ostream* out) {
    *out << c.Name;
}

class LabelAutoSize : public FakeGuiTest, public ::testing::WithParamInterface<TAutoSizeCase> {};

TEST_P(LabelAutoSize, FitsTheCaption) {
    auto form = NewForm();
    auto* label = new TLabel(form.get());
    label->SetParent(form.get());
    label->SetBounds(10, 10, 60, 5);
    label->SetWordWrap(GetParam().WordWrap);
    // The label is 60 wide after WordWrap is set, so the wrapped cases break at 60.
    label->SetWidth(60);
    label->Font()->SetHeight(GetParam().FontHeight);
    label->SetCaption(GetParam().Caption);
    EXPECT_EQ((TSize{label->Width(), label->Height()}), GetParam().Size);
    EXPECT_EQ(Fake::Peer(label).Bounds, Box(10, 10, GetParam().Size.Width, GetParam().Size.Height));
    EXPECT_EQ(Fake::Label(label).WordWrap, GetParam().WordWrap);
}

INSTANTIATE_TEST_SUITE_P(Captions, LabelAutoSize,
                         ::testing::Values(TAutoSizeCase{"Plain", "Hello", false, -11, {30, 13}},
                                           // The accelerator mark takes no room.
                                           TAutoSizeCase{"Accelerator", "&Save", false, -11, {24, 13}},
                                           TAutoSizeCase{"Lines", "ab\ncdef", false, -11, {24, 26}},
                                           // Measured as one space.
                                           TAutoSizeCase{"Empty", "", false, -11, {6, 13}},
                                           TAutoSizeCase{"BigFont", "Hello", false, -13, {35, 15}},
                                           TAutoSizeCase{"Cyrillic", "Отмена", false, -11, {36, 13}},
                                           // "aaa bbb" is 42 wide; "aaa bbb ccc" would be 66.
                                           TAutoSizeCase{"Wrapped", "aaa bbb ccc ddd", true, -11, {60, 26}},
                                           TAutoSizeCase{"WrappedLongWord", "abcdefghijkl x", true, -11, {60, 26}},
                                           TAutoSizeCase{"WrappedShort", "ab", true, -11, {60, 13}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(LabelAutoSize, WithoutAutoSizeTheBoundsStay) {
    auto form = NewForm();
    auto* label = new TLabel(form.get());
    label->SetParent(form.get());
    label->SetAutoSize(false);
    label->SetBounds(0, 0, 40, 40);
    label->SetCaption("A much longer caption");
    EXPECT_EQ(label->BoundsRect(), Box(0, 0, 40, 40));
    label->SetAutoSize(true);
    // Switching AutoSize back on measures at once: the 21 characters of the caption give 126 by
    // 13.
    EXPECT_EQ(label->BoundsRect(), Box(0, 0, 126, 13));
}

TEST_F(LabelAutoSize, AGrowingLabelPushesTheStackedControlsBelow) {
    auto form = NewForm();
    auto* label = new TLabel(form.get());
    label->SetParent(form.get());
    label->SetWordWrap(true);
    // With alTop the label is as wide as the form's 320-pixel client area. That width is where the
    // wrapping happens.
    label->SetAlign(alTop);
    TPanel* below = AddPanel(form.get(), alTop, Box(0, 100, 10, 30));
    label->SetCaption("one");
    EXPECT_EQ(label->BoundsRect(), Box(0, 0, 320, 13));
    // The panel below is stacked right under the label's 13-pixel line.
    EXPECT_EQ(below->Top(), 13);
    // 58 characters take two lines of 320 pixels (53 fit in one).
    std::string text;
    for (int i = 0; i < 11; ++i)
        text += "word ";
    text += "end";
    label->SetCaption(text);
    EXPECT_EQ(label->Height(), 26);
    // The label's second line pushes the panel below down to 26 with no further call.
    EXPECT_EQ(below->Top(), 26);
}

// ---------------------------------------------------------------------------------------------
// ScaleBy

using Scaling = FakeGuiTest;

TEST_F(Scaling, FormScalesItsClientAreaChildrenMarginsAndOwnFonts) {
    auto form = NewForm();
    // The frame takes 336-320=16 across and 278-240=38 down.
    form->SetBounds(100, 50, 336, 278); // client 320x240
    TPanel* top = AddPanel(form.get(), alTop, Box(0, 0, 10, 20));
    top->SetAlignWithMargins(true);
    auto* button = new TButton(form.get());
    button->SetParent(form.get());
    button->SetBounds(10, 100, 75, 25);
    button->Font()->SetHeight(-13); // 10 points
    auto* label = new TLabel(form.get());
    label->SetParent(form.get());
    label->SetBounds(10, 200, 0, 0);
    label->SetCaption("abc");

    // The factor is 3/2. The client area becomes 480x360, and the outer size adds the unchanged
    // frame: 496x398.
    form->ScaleBy(3, 2);
    EXPECT_EQ(form->ClientWidth(), 480);
    EXPECT_EQ(form->ClientHeight(), 360);
    // The window stays where it was, its frame as it was.
    EXPECT_EQ(form->BoundsRect(), Box(100, 50, 496, 398));
    // Margins of 3 become 5 (4.5 rounded away from zero), the height 30.
    EXPECT_EQ(top->Margins(), (TMargins{5, 5, 5, 5}));
    EXPECT_EQ(top->BoundsRect(), Box(5, 5, 470, 30));
    // The button scales from 10,100 to 15,150. Its size goes from 75x25 to 112.5x37.5, which
    // rounds away from zero to 113x38.
    EXPECT_EQ(button->BoundsRect(), Box(15, 150, 113, 38));
    // The button's -13 is 10 points, which scale to 15 points, so the height is recomputed from
    // points as -20.
    EXPECT_EQ(button->Font()->Height(), -20); // 15 points
    EXPECT_EQ(Fake::Peer(button).Font.Height, -20);
    // The form's own font, 8 points, becomes 12, and the label inherits it.
    EXPECT_EQ(form->Font()->Height(), -16);
    EXPECT_EQ(Fake::Peer(label).Font.Height, -16);
    // The label scales from 10,200 to 15,300. It is then measured in the -16 font, where the three
    // characters of "abc" take 24 by 18.
    EXPECT_EQ(label->BoundsRect(), Box(15, 300, 24, 18));
}

// The anchor distances are taken again from the scaled client area: the realignment after ScaleBy
// must not move an anchored button by the growth a second time.
TEST_F(Scaling, AnchorsKeepTheScaledDistances) {
    auto form = NewForm();
    auto* button = new TButton(form.get());
    button->SetParent(form.get());
    button->SetAnchors(akRight | akBottom);
    button->SetBounds(200, 150, 75, 25);
    // Scaling by 2 doubles both the bounds and the client area: 200,150 75x25 becomes 400,300
    // 150x50 in a 640x480 client area.
    form->ScaleBy(2, 1);
    EXPECT_EQ(button->BoundsRect(), Box(400, 300, 150, 50));
    // The client area grows by 100 from the scaled 640, so the right-anchored button moves by
    // exactly 100.
    form->SetClientWidth(740);
    EXPECT_EQ(button->Left(), 500);
}

} // namespace
