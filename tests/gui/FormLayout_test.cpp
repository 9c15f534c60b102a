// The forms' designed layouts as tables: every table is well formed, the builder gives every form
// exactly what its table holds, and no control of a shown window leaves its parent.
#include <algorithm>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EveryWindow.h"
#include "TestForms.h"
#include "forms/FarCardsSettings.h"
#include "forms/FormLayout.h"
#include "forms/KRSettings.h"
#include "forms/PasswordSetForm.h"
#include "forms/Pswd.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"

using namespace formtest;

namespace {

struct TLayoutCase {
    const char* What;
    std::function<std::span<const TLayoutRow>()> Table;
    // The form as its constructor leaves it, before anything is loaded or shown.
    std::function<TComponentPtr<TForm>()> Construct;
    // A derived form's base table: the rows its own table does not name hold for it too.
    std::function<std::span<const TLayoutRow>()> Inherited = nullptr;
};

// The rows that hold for the form of c: its own, then the inherited ones it leaves as they are.
std::vector<TLayoutRow> EffectiveRows(const TLayoutCase& c) {
    const std::span<const TLayoutRow> own = c.Table();
    std::vector<TLayoutRow> rows(own.begin(), own.end());
    if (c.Inherited)
        for (const TLayoutRow& row : c.Inherited())
            if (!FindLayoutRow(own, row.Name))
                rows.push_back(row);
    return rows;
}

const std::vector<TLayoutCase>& LayoutCases() {
    static const std::vector<TLayoutCase> cases = {
        {"set-password dialog", DlgSetValueLayout, [] { return TComponentPtr<TForm>(new TDlgSetValue(nullptr)); }},
        {"password prompt", DlgGetValueLayout, [] { return TComponentPtr<TForm>(new TDlgGetValue(nullptr)); }},
        {"card-interface window", FarCardsLayout,
         [] { return TComponentPtr<TForm>(new TFormFarCardsSettings(nullptr)); }},
        {"main window", KestrelLayout, [] { return TComponentPtr<TForm>(new TFormKestrelSettings(nullptr)); },
         FarCardsLayout},
    };
    return cases;
}

bool IsContainer(TControlClass kind) {
    return kind == TControlClass::GroupBox || kind == TControlClass::Panel || kind == TControlClass::RadioGroup;
}

bool HasClass(TComponent* component, TControlClass kind) {
    switch (kind) {
    case TControlClass::Label:
        return dynamic_cast<TLabel*>(component);
    case TControlClass::Edit:
        return dynamic_cast<TEdit*>(component);
    case TControlClass::Memo:
        return dynamic_cast<TMemo*>(component);
    case TControlClass::Button:
        return dynamic_cast<TButton*>(component);
    case TControlClass::CheckBox:
        return dynamic_cast<TCheckBox*>(component);
    case TControlClass::GroupBox:
        return dynamic_cast<TGroupBox*>(component) && !dynamic_cast<TRadioGroup*>(component);
    case TControlClass::Panel:
        return dynamic_cast<TPanel*>(component);
    case TControlClass::RadioGroup:
        return dynamic_cast<TRadioGroup*>(component);
    case TControlClass::Image:
        return dynamic_cast<TImage*>(component);
    }
    return false;
}

class FormLayoutTest : public FormTest {};

TEST_F(FormLayoutTest, EveryTableIsWellFormed) {
    for (const TLayoutCase& c : LayoutCases()) {
        SCOPED_TRACE(c.What);
        const std::span<const TLayoutRow> rows = c.Table();
        std::set<std::string> names;
        // (parent, tab order) pairs: within one container no two controls of a table share a place.
        std::set<std::pair<std::string, int>> places;
        for (const TLayoutRow& row : rows) {
            SCOPED_TRACE(row.Name);
            EXPECT_TRUE(names.insert(row.Name).second) << "named twice";
            if (*row.Parent) {
                const TLayoutRow* parent = FindLayoutRow(rows, row.Parent);
                ASSERT_NE(parent, nullptr) << "no parent " << row.Parent;
                EXPECT_TRUE(IsContainer(parent->Class)) << row.Parent << " holds no controls";
                // A child lies inside its container's design bounds. A bevel-less panel shows nothing
                // of its own, so only the controls it holds must fit.
                int right = row.Bounds.Left + row.Bounds.Width;
                if (row.Class == TControlClass::Panel) {
                    right = row.Bounds.Left;
                    for (const TLayoutRow& child : rows)
                        if (std::string(child.Parent) == row.Name)
                            right = std::max(right, row.Bounds.Left + child.Bounds.Left + child.Bounds.Width);
                }
                EXPECT_GE(row.Bounds.Left, 0);
                EXPECT_GE(row.Bounds.Top, 0);
                EXPECT_LE(right, parent->Bounds.Width);
                EXPECT_LE(row.Bounds.Top + row.Bounds.Height, parent->Bounds.Height);
            }
            EXPECT_GT(row.Bounds.Width, 0);
            EXPECT_GT(row.Bounds.Height, 0);
            if (row.TabOrder >= 0) {
                EXPECT_NE(row.Class, TControlClass::Label) << "a label takes no focus";
                EXPECT_NE(row.Class, TControlClass::Image) << "an image takes no focus";
                EXPECT_TRUE(places.insert({row.Parent, row.TabOrder}).second) << "tab place taken twice";
            }
        }
    }
}

// Controls of one container never share room; a derived form's replacements that take an inherited
// control's place are shown in turn and so are not in one table.
TEST_F(FormLayoutTest, NoTwoControlsOfAContainerOverlap) {
    for (const TLayoutCase& c : LayoutCases()) {
        SCOPED_TRACE(c.What);
        const std::span<const TLayoutRow> rows = c.Table();
        for (size_t i = 0; i < rows.size(); ++i)
            for (size_t j = i + 1; j < rows.size(); ++j) {
                const TLayoutRow& a = rows[i];
                const TLayoutRow& b = rows[j];
                if (std::string(a.Parent) != b.Parent)
                    continue;
                const bool apart = a.Bounds.Left + a.Bounds.Width <= b.Bounds.Left ||
                                   b.Bounds.Left + b.Bounds.Width <= a.Bounds.Left ||
                                   a.Bounds.Top + a.Bounds.Height <= b.Bounds.Top ||
                                   b.Bounds.Top + b.Bounds.Height <= a.Bounds.Top;
                EXPECT_TRUE(apart) << a.Name << " overlaps " << b.Name;
            }
    }
}

TEST_F(FormLayoutTest, EveryFormIsBuiltAsItsTableSays) {
    for (const TLayoutCase& c : LayoutCases()) {
        SCOPED_TRACE(c.What);
        TComponentPtr<TForm> form = c.Construct();
        for (const TLayoutRow& row : EffectiveRows(c)) {
            SCOPED_TRACE(row.Name);
            TComponent* component = form->FindComponent(row.Name);
            ASSERT_NE(component, nullptr);
            EXPECT_TRUE(HasClass(component, row.Class));
            auto* control = dynamic_cast<TControl*>(component);
            ASSERT_NE(control, nullptr);
            TWinControl* parent =
                *row.Parent ? dynamic_cast<TWinControl*>(form->FindComponent(row.Parent)) : form.get();
            EXPECT_EQ(control->Parent(), parent);
            // Captions as designed, before a dialog decodes its own on creation.
            if (row.Caption) {
                EXPECT_EQ(control->Caption(), row.Caption);
            }
            EXPECT_EQ(control->Hint(), row.Hint);
            EXPECT_EQ(control->Tag(), row.Tag);
            EXPECT_EQ(control->Anchors(), row.Anchors);
            EXPECT_EQ(control->Align(), row.Align);
            EXPECT_EQ(control->AlignWithMargins(), row.Margins >= 0);
            if (row.Margins >= 0) {
                EXPECT_EQ(control->Margins(), (TMargins{row.Margins, row.Margins, row.Margins, row.Margins}));
            }
            // Aligned controls are placed by their parent, anchored ones follow its size, labels
            // fit their text.
            if (row.Align == alNone && row.Anchors == (akLeft | akTop) && !control->AutoSize()) {
                EXPECT_EQ(control->BoundsRect(),
                          (TRect{row.Bounds.Left, row.Bounds.Top, row.Bounds.Left + row.Bounds.Width,
                                 row.Bounds.Top + row.Bounds.Height}));
            }
            if (row.TabOrder >= 0) {
                auto* winControl = dynamic_cast<TWinControl*>(control);
                ASSERT_NE(winControl, nullptr);
                EXPECT_EQ(winControl->TabOrder(), row.TabOrder);
            }
        }
    }
}

TEST_F(FormLayoutTest, TheBuilderRefusesABrokenTable) {
    using enum TControlClass;
    const TLayoutRow orphan[] = {{.Name = "EditOrphan", .Class = Edit, .Parent = "GroupBoxMissing"}};
    const TLayoutRow notAContainer[] = {{.Name = "Label1", .Class = Label, .Bounds = {0, 0, 10, 10}},
                                        {.Name = "Edit1", .Class = Edit, .Parent = "Label1"}};
    const TLayoutRow cycle[] = {{.Name = "Panel1", .Class = Panel, .Parent = "Panel2"},
                                {.Name = "Panel2", .Class = Panel, .Parent = "Panel1"}};
    for (std::span<const TLayoutRow> rows :
         {std::span<const TLayoutRow>(orphan), std::span<const TLayoutRow>(notAContainer),
          std::span<const TLayoutRow>(cycle)}) {
        TComponentPtr<TForm> form(new TForm(nullptr));
        EXPECT_THROW(BuildLayout(form.get(), rows), Exception);
    }
}

// The right edge of what a control shows: a bevel-less panel shows nothing of its own, only the
// controls it holds.
int ShownRight(const TControl* control) {
    const auto* panel = dynamic_cast<const TPanel*>(control);
    if (!panel || panel->BevelOuter() != bvNone)
        return control->Left() + control->Width();
    int right = control->Left();
    for (int i = 0; i < panel->ControlCount(); ++i)
        if (panel->Controls(i)->Visible())
            right = std::max(right, ShownRight(panel->Controls(i)) + control->Left());
    return right;
}

// Every visible control of parent, and of its containers in turn, lies inside its parent's client
// area; labels are left to the caption checks, which measure their text. A form that scrolls may
// reach below its client area.
void CheckInsideParents(TWinControl* parent, bool scrolls) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* control = parent->Controls(i);
        if (!control->Visible())
            continue;
        SCOPED_TRACE(control->Name());
        if (!dynamic_cast<TLabel*>(control)) {
            EXPECT_GE(control->Left(), 0);
            EXPECT_GE(control->Top(), 0);
            EXPECT_LE(ShownRight(control), parent->ClientWidth());
            if (!scrolls) {
                EXPECT_LE(control->Top() + control->Height(), parent->ClientHeight());
            }
        }
        if (auto* container = dynamic_cast<TWinControl*>(control))
            CheckInsideParents(container, false);
    }
}

class ShownFormLayoutTest : public FormTest {
protected:
    testsupport::TempDir Dir;
};

TEST_F(ShownFormLayoutTest, EveryControlOfEveryWindowStaysInsideItsParent) {
    for (const TWindowCase& c : EveryWindow(Dir)) {
        SCOPED_TRACE(c.What);
        TComponentPtr<TForm> form = c.Open();
        form->Show();
        ASSERT_TRUE(guitest::WaitFor([&] { return form->Visible(); }));
        CheckInsideParents(form.get(), form->AutoScroll());
    }
}

// A few figures of the designed layouts, so that a table cannot drift from the design unnoticed.
TEST_F(FormLayoutTest, SpotChecksOfTheDesign) {
    struct TSpot {
        std::span<const TLayoutRow> Rows;
        const char* Name;
        int Left, Top, Width, Height;
        int TabOrder;
    };
    const TSpot spots[] = {
        {DlgSetValueLayout(), "Label2", 8, 8, 562, 22, -1},
        {DlgSetValueLayout(), "CancelBtn", 295, 161, 75, 25, 3},
        {DlgGetValueLayout(), "Image1", 6, 14, 64, 64, -1},
        {DlgGetValueLayout(), "Edit1", 75, 25, 132, 24, 0},
        {FarCardsLayout(), "GroupBoxRKeeper", 3, 103, 633, 94, 1},
        {FarCardsLayout(), "RadioGroupLogVerbosity", 16, 55, 596, 70, 1},
        {FarCardsLayout(), "ButtonNewValue", 506, 6, 116, 25, 0},
        {KestrelLayout(), "GroupBoxPrefixes", 3, 537, 620, 126, 4},
        {KestrelLayout(), "PanelProxy", 2, 219, 629, 34, 5},
        {KestrelLayout(), "EditClearingCardCode", 327, 187, 192, 24, 7},
    };
    for (const TSpot& spot : spots) {
        SCOPED_TRACE(spot.Name);
        const TLayoutRow* row = FindLayoutRow(spot.Rows, spot.Name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->Bounds.Left, spot.Left);
        EXPECT_EQ(row->Bounds.Top, spot.Top);
        EXPECT_EQ(row->Bounds.Width, spot.Width);
        EXPECT_EQ(row->Bounds.Height, spot.Height);
        EXPECT_EQ(row->TabOrder, spot.TabOrder);
    }
}

} // namespace
