/*
 * Implements the label, edit, memo, button, check box and group box over their peers. Each public
 * constructor makes its peer through a Create*Peer factory and sets default bounds, and the
 * setters store their value in a field and pass it on to the peer. Text set by the program goes
 * through SetTextValue, where FSettingText stops the widget's own change report from running
 * Change a second time; edits by the user arrive from TPeerEvents::TextEdited and run Change under
 * SafeInvoke. TMemo converts line ends between the widget's "\n" and the program's "\r\n" in both
 * directions. A label sizes itself from its measured caption in AdjustSize.
 */
#include "platform/gui/StdCtrls.h"

#include <algorithm>

#include "platform/gui/Backend.h"
#include "platform/gui/Forms.h"

// ---------------------------------------------------------------------------------------------
// TLabel

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner, nullptr) {
    // The peer must exist before AutoSize is turned on, because AdjustSize does nothing while
    // Peer() is null.
    SetPeer(CreateLabelPeer(this));
    SetAutoSize(true);
}

TLabelPeer& TLabel::LabelPeer() const {
    return static_cast<TLabelPeer&>(*Peer());
}

void TLabel::SetWordWrap(bool value) {
    FWordWrap = value;
    // The size is recomputed after the peer changes mode, so the new height reflects the new
    // wrapping.
    LabelPeer().SetWordWrap(value);
    AdjustSize();
}

// A word-wrapping label keeps its width and fits its height; any other fits both to its lines.
void TLabel::AdjustSize() {
    if (!AutoSize() || !Peer())
        return;
    // An empty caption is measured as one space, so the label keeps the height of one line instead
    // of shrinking to zero.
    std::string text = WithoutAccelerators(Caption());
    if (text.empty())
        text = " ";
    // With word wrap the current width, at least 1, is the wrap limit; a limit of 0 measures the
    // text unwrapped. Example: a wrapping label 100 pixels wide whose text needs two lines keeps
    // width 100 and gets the height of two lines.
    const TSize extent = Backend::TextExtent(*Font(), text, FWordWrap ? std::max(1, Width()) : 0);
    const int width = FWordWrap ? Width() : extent.Width;
    // An unchanged size returns here, so the parent is not notified when nothing moved.
    if (width == Width() && extent.Height == Height())
        return;
    // Left and Top stay as they are; only the size changes.
    SetBoundsInternal(Left(), Top(), width, extent.Height);
    NotifyParent();
}

// ---------------------------------------------------------------------------------------------
// TCustomEdit

TCustomEdit::TCustomEdit(TComponent* AOwner, bool multiLine) : TWinControl(AOwner, nullptr) {
    SetPeer(CreateEditPeer(this, multiLine));
}

TEditPeer& TCustomEdit::EditPeer() const {
    return static_cast<TEditPeer&>(*Peer());
}

std::string TCustomEdit::GetText() const {
    return EditPeer().Text();
}

void TCustomEdit::SetTextValue(const std::string& value) {
    // The flag is true only while the peer sets the text, so the widget's change report arriving
    // inside SetText is ignored by UserChangedText; the catch resets it, so a throwing peer cannot
    // leave later user edits unreported.
    FSettingText = true;
    try {
        EditPeer().SetText(value);
    } catch (...) {
        FSettingText = false;
        throw;
    }
    FSettingText = false;
}

void TCustomEdit::SetReadOnly(bool value) {
    FReadOnly = value;
    EditPeer().SetReadOnly(value);
}

void TCustomEdit::TextChanged() {
    // This is the program's path; user edits reach Change through UserChangedText.
    Change();
}

void TCustomEdit::Change() {
    if (OnChange)
        OnChange(this);
}

void TCustomEdit::InsertTypedText(const std::string& text) {
    // A read-only edit drops text that the key filter inserts for a changed key.
    if (!FReadOnly)
        EditPeer().InsertText(text);
}

void TCustomEdit::UserChangedText() {
    // During SetTextValue the report is the program's own change, which TextChanged already
    // handles.
    if (!FSettingText)
        SafeInvoke(this, [this] { Change(); });
}

// ---------------------------------------------------------------------------------------------
// TEdit

TEdit::TEdit(TComponent* AOwner) : TCustomEdit(AOwner, false) {
    SetBoundsInternal(0, 0, 121, 21);
    SetTabStop(true);
}

void TEdit::SetPasswordChar(char value) {
    FPasswordChar = value;
    EditPeer().SetPasswordChar(value);
}

void TEdit::SetMaxLength(int value) {
    // A negative length is stored as 0, which means no limit.
    FMaxLength = std::max(0, value);
    EditPeer().SetMaxLength(FMaxLength);
}

void TEdit::SelectAll() {
    EditPeer().SelectAll();
}

// ---------------------------------------------------------------------------------------------
// TMemo

namespace {

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains the searched
    // string is not matched again. Example: replacing "\n" by "\r\n" in "a\nb" gives "a\r\nb"; the
    // next search starts at index 3, at "b".
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

} // namespace

TMemo::TMemo(TComponent* AOwner) : TCustomEdit(AOwner, true) {
    SetBoundsInternal(0, 0, 185, 89);
    SetTabStop(true);
}

bool TMemo::WordWrap() const {
    return EditPeer().WordWrap();
}

void TMemo::SetWordWrap(bool value) {
    EditPeer().SetWordWrap(value);
}

// The widget holds lines ended by "\n"; the program sees them ended as on Windows.
std::string TMemo::GetText() const {
    // Example: the widget's "a\nb" is returned as "a\r\nb".
    return Replaced(TCustomEdit::GetText(), "\n", "\r\n");
}

void TMemo::SetTextValue(const std::string& value) {
    // Example: "a\r\nb" reaches the widget as "a\nb", so reading Text back gives "a\r\nb" again.
    TCustomEdit::SetTextValue(Replaced(value, "\r\n", "\n"));
}

// ---------------------------------------------------------------------------------------------
// TButton

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner, nullptr) {
    SetPeer(CreateButtonPeer(this));
    SetBoundsInternal(0, 0, 75, 25);
    SetTabStop(true);
}

void TButton::SetDefault(bool value) {
    FDefault = value;
    // The cast relies on the peer made by CreateButtonPeer in the constructor.
    static_cast<TButtonPeer*>(Peer())->SetDefault(value);
}

void TButton::Click() {
    // The button's result is what closes a modal form.
    if (TForm* form = ParentForm())
        form->SetModalResult(FModalResult);
    // The form's ModalResult is already set when the base Click runs.
    TWinControl::Click();
}

// ---------------------------------------------------------------------------------------------
// TCheckBox

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner, nullptr) {
    SetPeer(CreateCheckBoxPeer(this));
    SetBoundsInternal(0, 0, 97, 17);
    SetTabStop(true);
}

bool TCheckBox::Checked() const {
    return static_cast<const TCheckBoxPeer*>(Peer())->Checked();
}

void TCheckBox::SetChecked(bool value) {
    // An unchanged state returns here, so Click runs only when the state really changes.
    if (value == Checked())
        return;
    // The Qt check box peer ignores its own toggled report while it sets the state, so Click runs
    // once here and not a second time through TPeerEvents::Toggled.
    static_cast<TCheckBoxPeer*>(Peer())->SetChecked(value);
    Click();
}

// ---------------------------------------------------------------------------------------------
// TGroupBox

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner, nullptr) {
    SetPeer(CreateGroupBoxPeer(this));
    SetBoundsInternal(0, 0, 185, 105);
}

// No peer is created here; the derived control sets its own.
TGroupBox::TGroupBox(TComponent* AOwner, TNoPeer) : TWinControl(AOwner, nullptr) {}

// Aligned children stay below the caption and inside the frame.
TRect TGroupBox::AlignClientRect() const {
    const int captionHeight = Backend::LineHeight(*const_cast<TGroupBox*>(this)->Font());
    // Example: with a 15-pixel line and a 200 by 100 client area, children align in left 2, top
    // 17, right 198, bottom 98; the max calls keep right and bottom from falling below left and
    // top in a very small box.
    return TRect{2, captionHeight + 2, std::max(2, ClientWidth() - 2), std::max(captionHeight + 2, ClientHeight() - 2)};
}
