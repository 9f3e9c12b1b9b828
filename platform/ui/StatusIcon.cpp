#include "StatusIcon.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QIconEngine>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>
#include <QSystemTrayIcon>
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

constexpr int kTraySizes[] = { 16, 22, 24, 32, 48, 64 };

// The tray's pictures, drawn when a size is first asked for (a panel asks for the one it shows;
// a StatusNotifierItem host for each size it may use) rather than all of them at the start.
// Under a name from the icon theme (none: "") that QIcon::name() gives, which Qt's
// StatusNotifierItem sends as IconName beside the drawn pictures.
class DrawnIconEngine final : public QIconEngine
{
public:
    struct Picture
    {
        QString name;
        QString alternateName;
        QString badge;
        QString themedName;
        Theme theme = Theme::Light;
        bool halo = false;
    };

    explicit DrawnIconEngine(const Picture &picture) : m_picture(picture) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), drawn);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        const int side = std::max(1, std::min(size.width(), size.height()));
        const bool selected = mode == QIcon::Selected && exists(m_picture.alternateName);
        const quint64 key = (quint64(side) << 1) | (selected ? 1 : 0);
        auto known = m_drawn.constFind(key);
        if (known != m_drawn.cend())
            return *known;
        const QImage image = selected ? render(m_picture.alternateName, m_picture.badge, m_picture.theme, side)
                                      : render(m_picture.name, m_picture.badge, m_picture.theme, side, m_picture.halo);
        QPixmap drawn = QPixmap::fromImage(image);
        m_drawn.insert(key, drawn);
        return drawn;
    }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State) override
    {
        if (!exists(mode == QIcon::Selected ? m_picture.alternateName : m_picture.name))
            return {};
        QList<QSize> sizes;
        for (const int side : kTraySizes)
            sizes.append(QSize(side, side));
        return sizes;
    }
    QString iconName() override { return m_picture.themedName; }
    bool isNull() override { return !exists(m_picture.name); }
    QString key() const override { return QStringLiteral("QuorvelDrawnIcon"); }
    QIconEngine *clone() const override { return new DrawnIconEngine(m_picture); }

private:
    bool exists(const QString &name) const { return !name.isEmpty() && QFile::exists(picturePath(name, m_picture.theme)); }

    Picture m_picture;
    QHash<quint64, QPixmap> m_drawn;
};

} // namespace

QString themedName(const QString &name)
{
    if (name == QLatin1String("fritzboxb"))
        return QStringLiteral("quorvel-tray-connected-symbolic");
    if (name == QLatin1String("fritzboxg"))
        return QStringLiteral("quorvel-tray-offline-symbolic");
    return QString();
}

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

// Whether a StatusNotifierWatcher with a host was there when first asked: Qt decides it so, once,
// when it first makes a tray icon, and shows its tray icons as StatusNotifierItems from then on.
bool statusNotifierHostSeen()
{
    static const bool seen = [] {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kWatcher).value())
            return false;
        QDBusMessage get = QDBusMessage::createMethodCall(kWatcher, QStringLiteral("/StatusNotifierWatcher"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << kWatcher << QStringLiteral("IsStatusNotifierHostRegistered");
        const QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
        return reply.type() == QDBusMessage::ReplyMessage
            && reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
    }();
    return seen;
}

} // namespace

bool isStatusNotifierTray()
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return true;
    return statusNotifierHostSeen();
}

bool isTrayAvailable()
{
    // Qt's own answer makes a tray icon with a bus connection of its own for each question (a
    // connection, its greeting and three round trips to the watcher). Where Qt shows its icons
    // as StatusNotifierItems that answer is whether the watcher runs now, which the bus itself
    // says in one round trip.
    if (statusNotifierHostSeen()) {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.interface() && bus.interface()->isServiceRegistered(kWatcher).value())
            return true;
    }
    // No watcher: an XEmbed tray, or none.
    return QSystemTrayIcon::isSystemTrayAvailable();
}

std::optional<Theme> themeOfPanel(const QImage &slot)
{
    if (slot.width() < 8 || slot.height() < 8)
        return std::nullopt;
    // The top left and both bottom corners: the picture keeps a margin there, the badge sits top right.
    const int w = slot.width() - 1;
    const int h = slot.height() - 1;
    int sum = 0;
    int count = 0;
    for (const QPoint corner : { QPoint(0, 0), QPoint(0, h), QPoint(w, h) }) {
        for (int dx = 0; dx < 2; ++dx) {
            for (int dy = 0; dy < 2; ++dy) {
                const QPoint p(corner.x() == 0 ? dx : corner.x() - dx, corner.y() == 0 ? dy : corner.y() - dy);
                const QColor colour = slot.pixelColor(p);
                // A see-through panel slot tells nothing about what lies behind it.
                if (colour.alpha() < 200)
                    continue;
                sum += colour.lightness();
                ++count;
            }
        }
    }
    if (count == 0)
        return std::nullopt;
    return sum / count < 128 ? Theme::Dark : Theme::Light;
}

Theme themeForPalette(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128 ? Theme::Dark : Theme::Light;
}

QString picturePath(const QString &name, Theme theme)
{
    const QString folder = theme == Theme::Dark ? QStringLiteral(":/icons/dark/") : QStringLiteral(":/icons/light/");
    return folder + name + QStringLiteral(".svg");
}

QImage render(const QString &name, const QString &badge, Theme theme, int size, bool halo)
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
    if (halo) {
        // The other set's picture a pixel around it: the glyph reads on a panel of either kind.
        QSvgRenderer other(picturePath(name, theme == Theme::Dark ? Theme::Light : Theme::Dark));
        const qreal step = std::max(1.0, size / 22.0);
        for (const QPointF offset : { QPointF(-step, 0), QPointF(step, 0), QPointF(0, -step), QPointF(0, step) })
            other.render(&painter, QRectF(offset, QSizeF(size, size)));
    }
    svg.render(&painter, QRectF(0, 0, size, size));
    if (!badge.isEmpty())
        drawBadge(painter, badge, size);
    return image;
}

QIcon icon(const QString &name, const QString &alternateName, const QString &badge, Theme theme)
{
    DrawnIconEngine::Picture picture;
    picture.name = name;
    picture.alternateName = alternateName;
    picture.badge = badge;
    picture.theme = theme;
    // A panel that draws the item itself tells us nothing of its colours: where it falls back
    // to our pictures (no themed name, or none it finds), they carry a halo.
    picture.halo = isStatusNotifierTray();
    picture.themedName = badge.isEmpty() ? themedName(name) : QString();
    QIcon icon(new DrawnIconEngine(picture));
    return icon.isNull() ? QIcon() : icon;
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
