// Every window's captions in the faces that stand in for the designed ones: each label, check box,
// radio button, group box and button caption fits the bounds the window was designed with, and
// no control runs into a sibling.
#include <functional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <gtest/gtest.h>

#include "EveryWindow.h"
#include "TestForms.h"
#include "forms/FarCardsSettings.h"
#include "forms/KRSettings.h"
#include "forms/PasswordSetForm.h"
#include "forms/Pswd.h"
#include "platform/gui/qt/QtGraphics.h"

using namespace formtest;
using testsupport::TempDir;

namespace {

// The least room between a caption and the control beside it: half the smallest in the design.
constexpr int MinGap = 3;

std::string Describe(const QRect& r) {
    return "{" + std::to_string(r.left()) + ", " + std::to_string(r.top()) + ", " + std::to_string(r.width()) + " x " +
           std::to_string(r.height()) + "}";
}

int TextWidth(const QWidget* widget, const QString& text) {
    return QFontMetrics(widget->font()).horizontalAdvance(text);
}

// The room a control's caption takes from its left edge, or -1 for a control without one.
int CaptionWidth(TControl* control) {
    QWidget* widget = control->Widget();
    const QStyle* style = widget->style();
    if (auto* label = dynamic_cast<TLabel*>(control))
        return TextWidth(widget, label->LabelWidget()->text());
    if (auto* box = dynamic_cast<TCheckBox*>(control))
        return style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget) +
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, widget) +
               TextWidth(widget, box->CheckBoxWidget()->text());
    if (auto* button = dynamic_cast<TButton*>(control))
        return 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, widget) +
               TextWidth(widget, button->ButtonWidget()->text());
    if (auto* group = dynamic_cast<TGroupBox*>(control))
        return group->Caption().empty() ? -1 : 2 * MinGap + TextWidth(widget, group->GroupBoxWidget()->title());
    return -1;
}

// The area a control takes among its siblings: a caption's own extent and the gap it needs.
QRect Footprint(TControl* control) {
    const QRect bounds(control->Left(), control->Top(), control->Width(), control->Height());
    if (dynamic_cast<TLabel*>(control) || dynamic_cast<TCheckBox*>(control))
        return QRect(bounds.left(), bounds.top(), CaptionWidth(control) + MinGap, bounds.height());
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
        if (auto* group = dynamic_cast<TRadioGroup*>(control))
            for (int i = 0; QRadioButton* button = group->Button(i); ++i) {
                const QStyle* style = button->style();
                EXPECT_LE(style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
                              style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button) +
                              TextWidth(button, button->text()),
                          button->width())
                    << "item " << i;
            }
        for (TControl* sibling : shown)
            if (sibling != control && sibling->ComponentIndex() > control->ComponentIndex()) {
                EXPECT_FALSE(Footprint(control).intersects(Footprint(sibling)))
                    << control->Name() << " " << Describe(Footprint(control)) << " runs into " << sibling->Name() << " "
                    << Describe(Footprint(sibling));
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
        EXPECT_EQ(QFontInfo(ToQFont(font)).family().toStdString(), c.standIn)
            << c.designed << " has no stand-in of its widths: is " << c.package << " installed (./dev.sh does it)?";
    }
}

TEST_F(CaptionFitTest, EveryWindowsCaptionsFitTheirDesignedBounds) {
    for (const TWindowCase& c : EveryWindow(Dir)) {
        SCOPED_TRACE(c.What);
        TComponentPtr<TForm> form = c.Open();
        form->Show();
        ASSERT_TRUE(guitest::WaitFor([&] { return form->Visible(); }));
        CheckCaptions(form.get());
    }
}

} // namespace
