#include "StatusIcon.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>
#include <QWidget>
#include <QtMath>

namespace quorvel::StatusIcon {

namespace {

const QColor kBadgeFill(0xd3, 0x2f, 0x2f);
const QColor kBadgeText(Qt::white);

void drawBadge(QPainter &painter, const QString &text, int size)
{
    const qreal height = size * 0.56;
    QFont font;
    font.setBold(true);
    font.setPixelSize(std::max(6, qRound(height * 0.78)));
    // Long counters get a smaller font rather than covering the whole picture.
    const qreal maxWidth = size;
    qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
    while (textWidth + height * 0.45 > maxWidth && font.pixelSize() > 6) {
        font.setPixelSize(font.pixelSize() - 1);
        textWidth = QFontMetricsF(font).horizontalAdvance(text);
    }
    const qreal width = std::min(maxWidth, std::max(height, textWidth + height * 0.45));
    const QRectF badge(size - width, 0, width, height);

    painter.setPen(QPen(kBadgeText, std::max(1.0, size / 32.0)));
    painter.setBrush(kBadgeFill);
    painter.drawRoundedRect(badge.adjusted(0.5, 0.5, -0.5, -0.5), height / 2, height / 2);
    painter.setFont(font);
    painter.setPen(kBadgeText);
    painter.drawText(badge, Qt::AlignCenter, text);
}

} // namespace

Theme themeForPalette(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128 ? Theme::Dark : Theme::Light;
}

QString picturePath(const QString &name, Theme theme)
{
    const QString folder = theme == Theme::Dark ? QStringLiteral(":/icons/dark/") : QStringLiteral(":/icons/light/");
    return folder + name + QStringLiteral(".svg");
}

QImage render(const QString &name, const QString &badge, Theme theme, int size)
{
    const QString path = picturePath(name, theme);
    if (name.isEmpty() || !QFile::exists(path))
        return QImage();
    QSvgRenderer svg(path);
    if (!svg.isValid())
        return QImage();
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    svg.render(&painter, QRectF(0, 0, size, size));
    if (!badge.isEmpty())
        drawBadge(painter, badge, size);
    return image;
}

QIcon icon(const QString &name, const QString &alternateName, const QString &badge, Theme theme)
{
    QIcon icon;
    for (const int size : { 16, 22, 24, 32, 48, 64 }) {
        const QImage normal = render(name, badge, theme, size);
        if (!normal.isNull())
            icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
        const QImage selected = render(alternateName, badge, theme, size);
        if (!selected.isNull())
            icon.addPixmap(QPixmap::fromImage(selected), QIcon::Selected);
    }
    return icon;
}

void keepTraySlotsSquare()
{
    // On an XEmbed tray Qt shows each icon in a window of its own with a minimum of 22x22
    // logical pixels, and the panel makes the slot as wide as that minimum: scaled by 1.5 or 2
    // it is wider than the panel is high (35x24, 46x24) while the icon is drawn at the slot's
    // height. The minimum in device pixels is what a panel expects of an icon at every scale.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() != QLatin1String("QSystemTrayIconSys"))
            continue;
        const int side = qCeil(22 / window->devicePixelRatioF());
        if (window->minimumSize() != QSize(side, side))
            window->setMinimumSize(side, side);
    }
}

} // namespace quorvel::StatusIcon
