/*
 * Builds a form's controls from a layout table in four passes. It finds or creates each row's
 * control and takes it out of alignment. It then places the controls level by level from the form
 * inward, so each container exists with its design bounds before its children. It assigns the tab
 * orders, and finally restores alignment from the deepest level outward. Depth, worked out from
 * the parent names, drives both level walks, so every named parent must itself be a row of the
 * same table.
 */
#include "forms/FormLayout.h"

#include <algorithm>
#include <vector>

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

namespace {

// Maps a row's class to a new control. The form is passed as owner, so the form, not the table,
// keeps the control alive.
TControl* CreateControl(TControlClass kind, TComponent* owner) {
    switch (kind) {
    case TControlClass::Label:
        return new TLabel(owner);
    case TControlClass::Edit:
        return new TEdit(owner);
    case TControlClass::Memo:
        return new TMemo(owner);
    case TControlClass::Button:
        return new TButton(owner);
    case TControlClass::CheckBox:
        return new TCheckBox(owner);
    case TControlClass::GroupBox:
        return new TGroupBox(owner);
    case TControlClass::Panel:
        return new TPanel(owner);
    case TControlClass::RadioGroup:
        return new TRadioGroup(owner);
    case TControlClass::Image:
        return new TImage(owner);
    }
    // Reached only for a value outside the enumeration, such as one cast from an integer.
    throw Exception("Unknown control class in a layout");
}

// How many containers lie between a row and the form.
int Depth(std::span<const TLayoutRow> rows, const TLayoutRow& row) {
    // Counts parent links up to a row with an empty Parent. For example, EditProxyAddress goes to
    // PanelProxy, then GroupBoxAPI, then the form, which gives 2. A parent that has no row of its
    // own raises. So does a chain longer than the table, which can only come from a cycle.
    int depth = 0;
    for (const TLayoutRow* at = &row; *at->Parent; ++depth) {
        at = FindLayoutRow(rows, at->Parent);
        if (!at || depth > static_cast<int>(rows.size()))
            throw Exception(std::string("The layout's parent chain of ") + row.Name + " is broken");
    }
    return depth;
}

} // namespace

const TLayoutRow* FindLayoutRow(std::span<const TLayoutRow> Rows, const std::string& Name) {
    const auto it = std::find_if(Rows.begin(), Rows.end(), [&](const TLayoutRow& row) { return Name == row.Name; });
    return it == Rows.end() ? nullptr : &*it;
}

void BuildLayout(TForm* Form, std::span<const TLayoutRow> Rows) {
    std::vector<TControl*> controls;
    controls.reserve(Rows.size());
    for (const TLayoutRow& row : Rows) {
        // A control the form already owns under this name is reused. This lets a derived form's
        // row restyle an inherited control instead of creating a second one with the same name.
        auto* control = dynamic_cast<TControl*>(Form->FindComponent(row.Name));
        if (!control) {
            control = CreateControl(row.Class, Form);
            control->SetName(row.Name);
        }
        // An inherited container leaves its stack while it takes its new design bounds; stacked
        // again in the order of the design tops, the containers keep that order.
        control->SetAlign(alNone);
        controls.push_back(control);
    }

    std::vector<int> depths;
    int deepest = 0;
    for (const TLayoutRow& row : Rows) {
        depths.push_back(Depth(Rows, row));
        deepest = std::max(deepest, depths.back());
    }
    // Level 0 goes first. A child's SetParent needs its container already placed, and
    // LayoutControl raises when the named parent is not a window control.
    for (int depth = 0; depth <= deepest; ++depth)
        for (size_t i = 0; i < Rows.size(); ++i) {
            if (depths[i] != depth)
                continue;
            const TLayoutRow& row = Rows[i];
            TControl* control = controls[i];
            // An empty Parent puts the control straight on the form.
            TWinControl* parent = *row.Parent ? LayoutControl<TWinControl>(Form, row.Parent) : Form;
            control->SetParent(parent);
            control->SetBounds(row.Bounds.Left, row.Bounds.Top, row.Bounds.Width, row.Bounds.Height);
            // A null Caption keeps whatever caption the control already has, such as that of an
            // inherited control.
            if (row.Caption)
                control->SetCaption(row.Caption);
            control->SetHint(row.Hint);
            control->SetTag(row.Tag);
            control->SetAnchors(row.Anchors);
            // With -1 the margins and AlignWithMargins are left as the control has them.
            if (row.Margins >= 0) {
                control->SetMargins(row.Margins, row.Margins, row.Margins, row.Margins);
                control->SetAlignWithMargins(true);
            }
        }

    // Ascending within each parent gives every control exactly its designed place.
    std::vector<size_t> tabbed;
    // Rows with -1 are left out, so their controls keep the tab order the framework gives them.
    for (size_t i = 0; i < Rows.size(); ++i)
        if (Rows[i].TabOrder >= 0)
            tabbed.push_back(i);
    // One sort covers every parent's rows; the numbers only rank controls that share a container.
    // The stable sort keeps table order among equal numbers.
    std::stable_sort(tabbed.begin(), tabbed.end(),
                     [&](size_t a, size_t b) { return Rows[a].TabOrder < Rows[b].TabOrder; });
    // Raises for a row that has a tab order but whose control is not a window control.
    for (size_t i : tabbed)
        LayoutControl<TWinControl>(Form, Rows[i].Name)->SetTabOrder(Rows[i].TabOrder);

    // Children first: a container is aligned only once its children have their distances.
    for (int depth = deepest; depth >= 0; --depth)
        for (size_t i = 0; i < Rows.size(); ++i)
            if (depths[i] == depth && Rows[i].Align != alNone)
                controls[i]->SetAlign(Rows[i].Align);
}
