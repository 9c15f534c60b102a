#include "platform/gui/ExtCtrls.h"

#include <algorithm>

#include <QButtonGroup>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>

#include "platform/gui/qt/GuiPrivate.h"

namespace {

// A frame that draws its caption in the middle, like the panel of the original library.
class TPanelWidget : public QFrame {
public:
    QString Caption;

protected:
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);
        if (Caption.isEmpty())
            return;
        QPainter painter(this);
        painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextShowMnemonic, Caption);
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// TPanel

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner, new TPanelWidget) {
    Widget()->resize(185, 41);
    SetBevelOuter(bvRaised);
}

void TPanel::SetBevelOuter(TPanelBevel value) {
    FBevelOuter = value;
    auto* frame = static_cast<QFrame*>(Widget());
    switch (value) {
    case bvNone:
        frame->setFrameStyle(QFrame::NoFrame);
        break;
    case bvLowered:
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        break;
    case bvRaised:
        frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
        break;
    }
    frame->setLineWidth(1);
    Realign();
}

void TPanel::SetTextValue(const std::string& value) {
    FCaption = value;
    static_cast<TPanelWidget*>(Widget())->Caption = ToQString(value);
    Widget()->update();
}

TRect TPanel::AlignClientRect() const {
    const int inset = FBevelOuter == bvNone ? 0 : 1;
    return TRect{inset, inset, std::max(inset, ClientWidth() - inset), std::max(inset, ClientHeight() - inset)};
}

// ---------------------------------------------------------------------------------------------
// TRadioGroup

TRadioGroup::TRadioGroup(TComponent* AOwner) : TGroupBox(AOwner, new QGroupBox) {
    FGroup = new QButtonGroup(Widget());
    FGroup->setExclusive(true);
    QObject::connect(FGroup, &QButtonGroup::idToggled, Widget(), [this](int id, bool checked) {
        if (!checked || FUpdating)
            return;
        FItemIndex = id;
        Widget()->setFocusProxy(FButtons[static_cast<size_t>(id)]);
        SafeInvoke(this, [this] { Click(); });
    });
}

void TRadioGroup::SetItems(const std::vector<std::string>& items) {
    FItems = items;
    if (FItemIndex >= static_cast<int>(FItems.size()))
        FItemIndex = static_cast<int>(FItems.size()) - 1;
    RebuildButtons();
}

void TRadioGroup::AddItem(const std::string& item) {
    FItems.push_back(item);
    RebuildButtons();
}

void TRadioGroup::SetColumns(int value) {
    FColumns = std::clamp(value, 1, 16);
    ArrangeButtons();
}

void TRadioGroup::SetItemIndex(int value) {
    const int count = static_cast<int>(FItems.size());
    if (value >= count)
        value = count - 1;
    if (value < -1)
        value = -1;
    if (value == FItemIndex)
        return;
    FItemIndex = value;
    CheckButton(value);
    // Checking a button counts as its click; clearing the selection does not.
    if (value >= 0)
        Click();
}

QRadioButton* TRadioGroup::Button(int index) const {
    if (index < 0 || index >= static_cast<int>(FButtons.size()))
        return nullptr;
    return FButtons[static_cast<size_t>(index)];
}

void TRadioGroup::CheckButton(int index) {
    FUpdating = true;
    // An exclusive group cannot be left without a checked button, so open it for a moment.
    FGroup->setExclusive(false);
    for (size_t i = 0; i < FButtons.size(); ++i)
        FButtons[i]->setChecked(static_cast<int>(i) == index);
    FGroup->setExclusive(true);
    FUpdating = false;
    if (!FButtons.empty())
        Widget()->setFocusProxy(FButtons[static_cast<size_t>(std::max(0, index))]);
}

void TRadioGroup::RebuildButtons() {
    Widget()->setFocusProxy(nullptr);
    for (QRadioButton* button : FButtons) {
        FGroup->removeButton(button);
        delete button;
    }
    FButtons.clear();
    for (size_t i = 0; i < FItems.size(); ++i) {
        auto* button = new QRadioButton(QString::fromStdString(FItems[i]), Widget());
        FGroup->addButton(button, static_cast<int>(i));
        button->setFocusPolicy(Qt::StrongFocus);
        button->show();
        FButtons.push_back(button);
    }
    CheckButton(FItemIndex);
    ArrangeButtons();
}

// The arrangement of the original library: equal rows below the caption, equal columns.
void TRadioGroup::ArrangeButtons() {
    if (FButtons.empty())
        return;
    const int count = static_cast<int>(FButtons.size());
    const int perColumn = (count + FColumns - 1) / FColumns;
    const int buttonWidth = (Width() - 10) / FColumns;
    const int textHeight = QFontMetrics(Widget()->font()).height();
    const int space = Height() - textHeight - 5;
    const int buttonHeight = std::max(1, space / perColumn);
    const int topMargin = textHeight + 1 + (space % perColumn) / 2;
    for (int i = 0; i < count; ++i)
        FButtons[static_cast<size_t>(i)]->setGeometry((i / perColumn) * buttonWidth + 8,
                                                      (i % perColumn) * buttonHeight + topMargin,
                                                      std::max(0, buttonWidth), buttonHeight);
}

void TRadioGroup::Resized() {
    TGroupBox::Resized();
    ArrangeButtons();
}

void TRadioGroup::ApplyFont() {
    TGroupBox::ApplyFont();
    ArrangeButtons();
}

// ---------------------------------------------------------------------------------------------
// TImage

TImage::TImage(TComponent* AOwner) : TControl(AOwner, new QLabel) {
    Widget()->resize(105, 105);
}

TImage::TImage(TComponent* AOwner, QLabel* existing, TAdopt adopt) : TControl(AOwner, existing, adopt) {}

void TImage::SetPicture(const std::string& name) {
    FPictureName = name;
    UpdatePixmap();
}

bool TImage::HasPicture() const {
    return !static_cast<const QLabel*>(Widget())->pixmap().isNull();
}

void TImage::SetStretch(bool value) {
    FStretch = value;
    UpdatePixmap();
}

void TImage::SetCenter(bool value) {
    FCenter = value;
    UpdatePixmap();
}

void TImage::UpdatePixmap() {
    auto* label = static_cast<QLabel*>(Widget());
    label->setScaledContents(FStretch);
    label->setAlignment(FCenter ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
    label->setPixmap(PictureOfResource(FPictureName));
}

void TImage::ChangeScale(int M, int D) {
    TControl::ChangeScale(M, D);
    // In a dialog that Qt lays out the picture decides the size, so the picture itself grows.
    auto* label = static_cast<QLabel*>(Widget());
    const QPixmap picture = label->pixmap();
    if (InQtLayout() && !picture.isNull() && M != D) {
        label->setPixmap(picture.scaled(MulDiv(picture.width(), M, D), MulDiv(picture.height(), M, D),
                                        Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}
