// Draws the window and desktop icon of krsettings: a loyalty card with a gold star and a settings
// gear. The PNG files beside this source are its output; run it again after changing the picture:
//     cmake --build <build> --target krsettings-draw-icon
//     QT_QPA_PLATFORM=offscreen <build>/tools/krsettings-draw-icon forms/resources
// The small sizes are reduced to 16 colours, as the window icons of the original program were.
#include <cmath>

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QVector>

namespace {

const QColor CardColor(0x1f, 0x6f, 0x8b);
const QColor CardEdge(0x12, 0x3f, 0x50);
const QColor StripeColor(0x12, 0x3f, 0x50);
const QColor StarColor(0xf2, 0xb7, 0x05);
const QColor StarEdge(0xa6, 0x6f, 0x00);
const QColor GearColor(0xf4, 0xf4, 0xf4);
const QColor GearEdge(0x40, 0x40, 0x40);

QPainterPath Star(QPointF centre, double outer, double inner) {
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const double r = i % 2 ? inner : outer;
        const QPointF p(centre.x() + r * std::cos(angle), centre.y() + r * std::sin(angle));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

QPainterPath Gear(QPointF centre, double outer, double inner, double hole, int teeth) {
    QPainterPath path;
    const double step = 2 * M_PI / teeth;
    for (int i = 0; i < teeth; ++i) {
        const double a = i * step;
        const double corners[4][2] = {
            {a - step * 0.32, inner}, {a - step * 0.18, outer}, {a + step * 0.18, outer}, {a + step * 0.32, inner}};
        for (int k = 0; k < 4; ++k) {
            const QPointF p(centre.x() + corners[k][1] * std::cos(corners[k][0]),
                            centre.y() + corners[k][1] * std::sin(corners[k][0]));
            if (i == 0 && k == 0)
                path.moveTo(p);
            else
                path.lineTo(p);
        }
    }
    path.closeSubpath();
    path.addEllipse(centre, hole, hole);
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

// The picture on a 256-unit square, scaled to size pixels.
QImage Draw(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 256.0, size / 256.0);

    // The card.
    const QRectF card(12, 44, 232, 156);
    painter.setPen(QPen(CardEdge, 8));
    painter.setBrush(CardColor);
    painter.drawRoundedRect(card, 22, 22);
    painter.setPen(Qt::NoPen);
    painter.setBrush(StripeColor);
    painter.drawRect(QRectF(16, 74, 224, 30));

    // The loyalty star.
    painter.setPen(QPen(StarEdge, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(StarColor);
    painter.drawPath(Star(QPointF(78, 148), 46, 19));

    // The settings gear, overlapping the card's corner.
    painter.setPen(QPen(GearEdge, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(GearColor);
    painter.drawPath(Gear(QPointF(184, 184), 62, 46, 18, 8));
    painter.end();
    return image;
}

// Nearest of 16 colours (15 and transparent) chosen from the picture's own palette.
QImage ToSixteenColours(const QImage& image) {
    const QVector<QRgb> table{
        qRgba(0, 0, 0, 0),      CardColor.rgb(),        CardEdge.rgb(),         StarColor.rgb(),
        StarEdge.rgb(),         GearColor.rgb(),        GearEdge.rgb(),         qRgb(0x2c, 0x8a, 0xa8),
        qRgb(0x16, 0x55, 0x6c), qRgb(0xf8, 0xd3, 0x5a), qRgb(0x8f, 0x9f, 0xa4), qRgb(0xc8, 0xc8, 0xc8),
        qRgb(0x80, 0x80, 0x80), qRgb(0x00, 0x00, 0x00), qRgb(0xff, 0xff, 0xff), qRgb(0x60, 0x60, 0x60)};
    QImage out(image.size(), QImage::Format_Indexed8);
    out.setColorTable(table);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            int best = 0;
            if (qAlpha(p) >= 128) {
                long bestDistance = -1;
                for (int i = 1; i < table.size(); ++i) {
                    const long dr = qRed(p) - qRed(table[i]), dg = qGreen(p) - qGreen(table[i]),
                               db = qBlue(p) - qBlue(table[i]);
                    const long d = dr * dr + dg * dg + db * db;
                    if (bestDistance < 0 || d < bestDistance) {
                        bestDistance = d;
                        best = i;
                    }
                }
            }
            out.setPixel(x, y, static_cast<uint>(best));
        }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QDir target(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    bool ok = true;
    // The small sizes are drawn large and reduced, which keeps the thin outlines readable.
    const QImage large = Draw(256);
    for (int size : {16, 32}) {
        const QImage small = large.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        ok = ToSixteenColours(small).save(target.filePath(QStringLiteral("krsettings-%1.png").arg(size))) && ok;
    }
    for (int size : {48, 256})
        ok = Draw(size).save(target.filePath(QStringLiteral("krsettings-%1.png").arg(size))) && ok;
    return ok ? 0 : 1;
}
