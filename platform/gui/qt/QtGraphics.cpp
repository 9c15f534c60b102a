#include "platform/gui/qt/QtGraphics.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPalette>
#include <QStyle>
#include <cmath>
#include <cstdlib>

QColor ColorToQColor(TColor color) {
    const uint32_t value = static_cast<uint32_t>(color);
    if ((value & 0xFF000000u) == 0xFF000000u) {
        const QPalette palette = QApplication::palette();
        switch (value & 0xFFu) {
        case 5:
            return palette.color(QPalette::Base);
        case 8:
            return palette.color(QPalette::WindowText);
        case 15:
            return palette.color(QPalette::Button);
        default:
            return palette.color(QPalette::WindowText);
        }
    }
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

namespace {

// Faces the forms name that Linux lacks, with the faces of the same widths that stand in for them,
// so that every caption fits the bounds it was designed for. Liberation Sans has Arial's metrics;
// the Tahoma of the Wine fonts (Debian fonts-wine) has Tahoma's, and stands in for MS Sans Serif
// as well, whose successor it was. Wine keeps its fonts out of the system's font path, so they
// are added for this program only. DejaVu Sans Condensed is the last resort.
constexpr const char* WineFontFiles[] = {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"};

void SubstituteWindowsFonts() {
    if (!qGuiApp)
        return;
    static const bool done = [] {
        if (!QFontDatabase::hasFamily(QStringLiteral("Tahoma")))
            for (const char* file : WineFontFiles)
                if (QFileInfo::exists(QString::fromLatin1(file)))
                    QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        QFont::insertSubstitutions("Tahoma", {"Liberation Sans", "DejaVu Sans Condensed"});
        QFont::insertSubstitutions("MS Sans Serif", {"Tahoma", "Liberation Sans", "DejaVu Sans Condensed"});
        QFont::insertSubstitutions("Arial", {"Liberation Sans", "DejaVu Sans Condensed"});
        return true;
    }();
    (void)done;
}

} // namespace

QFont ToQFont(const TFont& source) {
    SubstituteWindowsFonts();
    QFont font(QString::fromStdString(source.Name()));
    // Qt's pixel size is the character height that a negative Windows height gives; a positive one
    // (cell height) is close enough to it for the few places that could use it.
    font.setPixelSize(std::max(1, std::abs(source.Height())));
    font.setBold((source.Style() & fsBold) != 0);
    font.setItalic((source.Style() & fsItalic) != 0);
    font.setUnderline((source.Style() & fsUnderline) != 0);
    font.setStrikeOut((source.Style() & fsStrikeOut) != 0);
    return font;
}

namespace {

// The window system's own pictures that the forms may name.
struct TSystemPicture {
    const char* Name;
    QStyle::StandardPixmap Pixmap;
};
constexpr TSystemPicture SystemPictures[] = {
    {"system/question", QStyle::SP_MessageBoxQuestion},     {"system/warning", QStyle::SP_MessageBoxWarning},
    {"system/error", QStyle::SP_MessageBoxCritical},        {"system/information", QStyle::SP_MessageBoxInformation},
    {"system/settings", QStyle::SP_FileDialogDetailedView},
};

// The size at which a picture without sizes of its own is drawn.
constexpr int SystemPictureSize = 48;

} // namespace

QIcon IconOfResource(const std::string& name) {
    for (const TSystemPicture& picture : SystemPictures)
        if (name == picture.Name)
            return QApplication::style()->standardIcon(picture.Pixmap);
    const QString base = QStringLiteral(":/pictures/") + QString::fromStdString(name);
    QIcon icon;
    if (QFileInfo::exists(base + QStringLiteral(".png")))
        icon.addFile(base + QStringLiteral(".png"));
    for (const int size : {16, 32, 48, 256})
        if (const QString file = base + QStringLiteral("-%1.png").arg(size); QFileInfo::exists(file))
            icon.addFile(file, QSize(size, size));
    return icon;
}

QPixmap PictureOfResource(const std::string& name) {
    if (name.empty())
        return QPixmap();
    const QIcon icon = IconOfResource(name);
    if (icon.isNull())
        return QPixmap();
    const QList<QSize> sizes = icon.availableSizes();
    return icon.pixmap(sizes.isEmpty() ? QSize(SystemPictureSize, SystemPictureSize) : sizes.last());
}
