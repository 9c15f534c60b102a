// A form's designed layout as data: one row per control, in the order the controls are created,
// which the binding walks follow. One builder turns a table into controls; the forms' code keeps
// only behaviour and the few design properties the table has no column for.
#pragma once

#include <span>
#include <string>

#include "platform/base/SysUtils.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Layout.h"

class TForm;

enum class TControlClass { Label, Edit, Memo, Button, CheckBox, GroupBox, Panel, RadioGroup, Image };

struct TLayoutRow {
    const char* Name = "";
    TControlClass Class = TControlClass::Label;
    // The container by name; empty for the form itself.
    const char* Parent = "";
    // Left, top, width and height in the parent's client area.
    struct TDesignBounds {
        int Left = 0, Top = 0, Width = 0, Height = 0;
    } Bounds{};
    // nullptr leaves the control's own caption (a panel without one gets "" here).
    const char* Caption = nullptr;
    // -1: the control takes no place of its own in the tab order.
    int TabOrder = -1;
    const char* Hint = "";
    int Tag = 0;
    TAnchors Anchors = akLeft | akTop;
    // -1: no AlignWithMargins; otherwise AlignWithMargins with this on every side.
    int Margins = -1;
    TAlign Align = alNone;
};

// Creates the controls of Rows owned by Form, in table order, or takes over a control of that name
// the form already owns (a derived form changing an inherited one: its row holds the whole control,
// every column is applied, and its container leaves the stack until all are placed). Containers get
// their bounds before their children and are aligned only after them, so that anchored children
// measure their distances from the design size. Raises for a row whose container is missing or is
// no container.
void BuildLayout(TForm* Form, std::span<const TLayoutRow> Rows);

// The control named Name of Form, of class T; raises when there is none, so that a table and the
// form's members cannot drift apart unnoticed.
template <class T> T* LayoutControl(TComponent* Form, const std::string& Name) {
    if (auto* control = dynamic_cast<T*>(Form->FindComponent(Name)))
        return control;
    throw Exception("The layout has no control " + Name + " of the expected class");
}

// The row of Name in Rows, or nullptr.
const TLayoutRow* FindLayoutRow(std::span<const TLayoutRow> Rows, const std::string& Name);
