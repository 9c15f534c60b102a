// The Qt backend's own parts shared by its units: the peer base, the widget registry and the
// conversions. Nothing outside platform/gui/qt includes it.
#pragma once

#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/gui/Backend.h"
#include "platform/gui/Controls.h"

// The layer's texts are UTF-8; Qt's are UTF-16.
inline QString ToQString(const std::string& text) {
    return QString::fromStdString(text);
}
inline std::string FromQString(const QString& text) {
    return text.toStdString();
}

// Which control a widget belongs to (nullptr for widgets of no control).
TControl* ControlOfWidget(const QObject* widget);
// The control of the widget or of its nearest ancestor that has one.
TControl* ControlAtOrAbove(QObject* widget);
// The widget of a control (nullptr when it has none).
QWidget* QtWidgetOf(const TControl* control);

// Follows window activation and focus for the screen object; once the application exists.
void InstallScreenHooks();

// What every Qt peer is, whatever interface it implements.
class TQtWidgetHolder {
public:
    virtual ~TQtWidgetHolder() = default;
    virtual QWidget* Widget() const = 0;
    // Where the children go.
    virtual QWidget* ClientWidget() const { return Widget(); }
    // The widgets Tab stops at for this control: the widget, or inner ones Qt made for it (a
    // radio group's buttons).
    std::vector<QWidget*> TabWidgets() const;
};

QWidget* ClientWidgetOf(TControlPeer* peer);

// The part of a peer that every kind shares: the widget, registered for its control, deleted
// with the peer.
template <class Interface> class TQtPeer : public Interface, public TQtWidgetHolder {
public:
    TQtPeer(TControl* control, QWidget* widget) : FControl(control), FWidget(widget) { Register(widget, control); }
    ~TQtPeer() override {
        FControl = nullptr;
        if (FWidget) {
            Unregister(FWidget.data());
            delete FWidget.data();
        }
    }

    QWidget* Widget() const override { return FWidget.data(); }

    void SetParent(TControlPeer* parent) override {
        FWidget->setParent(parent ? ClientWidgetOf(parent) : nullptr);
        FWidget->hide();
    }
    void SetBounds(const TRect& r) override {
        FWidget->setGeometry(r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height()));
    }
    void SetVisible(bool value) override { FWidget->setVisible(value); }
    bool Showing() const override { return FWidget && FWidget->isVisible(); }
    void SetEnabled(bool value) override { FWidget->setEnabled(value); }
    void SetText(const std::string& text) override { FWidget->setWindowTitle(ToQString(text)); }
    void SetFont(const TFont& font) override { ApplyFont(FWidget.data(), font); }
    void SetName(const std::string& name) override { FWidget->setObjectName(ToQString(name)); }
    void SetTabStop(bool value) override { FWidget->setFocusPolicy(value ? Qt::StrongFocus : Qt::NoFocus); }
    void SetFocus() override { FWidget->setFocus(Qt::OtherFocusReason); }
    bool HasFocus() const override { return FWidget && FWidget->hasFocus(); }

protected:
    // The control while it is whole; nullptr once it is being destroyed, so that no event reaches it.
    template <class T = TControl> T* Control() const {
        return FControl && !FControl->Destroying() ? static_cast<T*>(FControl) : nullptr;
    }

private:
    static void Register(const QObject* widget, TControl* control);
    static void Unregister(const QObject* widget);
    static void ApplyFont(QWidget* widget, const TFont& font);

    TControl* FControl;
    QPointer<QWidget> FWidget;
};

void RegisterControlWidget(const QObject* widget, TControl* control);
void UnregisterControlWidget(const QObject* widget);
void ApplyQtFont(QWidget* widget, const TFont& font);
// Gives OnKeyPress the typed characters of a windowed control before its widget sees them.
void InstallKeyPressFilter(QWidget* widget, TWinControl* control);

template <class Interface> void TQtPeer<Interface>::Register(const QObject* widget, TControl* control) {
    RegisterControlWidget(widget, control);
}
template <class Interface> void TQtPeer<Interface>::Unregister(const QObject* widget) {
    UnregisterControlWidget(widget);
}
template <class Interface> void TQtPeer<Interface>::ApplyFont(QWidget* widget, const TFont& font) {
    ApplyQtFont(widget, font);
}
