#include "TrafficLegend.h"

#include "FontScale.h"
#include "LocalizedStrings.h"
#include "TrafficColors.h"
#include "UserDefaults.h"

#include <QFontMetrics>
#include <QPainter>

namespace quorvel {

namespace {

// At the desktop's usual font; the lines and swatches grow with the text.
constexpr int kSwatch = 9;
constexpr int kLineHeight = 13;
constexpr int kGap = 4;
constexpr int kItemGap = 10;

int lineHeight(const QFontMetrics &metrics)
{
    return qMax(kLineHeight, metrics.height());
}

int swatchSide(const QFontMetrics &metrics)
{
    return qMax(kSwatch, qRound(lineHeight(metrics) * qreal(kSwatch) / kLineHeight));
}

QString arrowForLine(int line)
{
    return line == 0 ? QStringLiteral("\u2B07") : QStringLiteral("\u2B06");
}

} // namespace

TrafficLegend::TrafficLegend(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("trafficLegend"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A colour picked in the colour panel shows here at once.
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key.startsWith(QLatin1String("trafficMonitorColor")))
            update();
    });
}

TrafficLegend::~TrafficLegend() = default;

QList<QStringList> TrafficLegend::lines()
{
    return { { QStringLiteral("ds_internet"), QStringLiteral("ds_tv") },
        { QStringLiteral("us_realtime"), QStringLiteral("us_important"), QStringLiteral("us_default"),
            QStringLiteral("us_low") } };
}

QString TrafficLegend::titleForKey(const QString &key)
{
    return tr_(QStringLiteral("trafficLegend_") + key);
}

QFont TrafficLegend::legendFont() const
{
    // 10 of the desktop's usual 13 pixels.
    return scaledFont(font(), 10.0 / 13.0);
}

QSize TrafficLegend::sizeHint() const
{
    const QFontMetrics metrics(legendFont());
    int width = 0;
    const QList<QStringList> all = lines();
    for (int line = 0; line < all.size(); ++line) {
        int x = metrics.horizontalAdvance(arrowForLine(line)) + kGap;
        for (const QString &key : all.at(line))
            x += swatchSide(metrics) + kGap + metrics.horizontalAdvance(titleForKey(key)) + kItemGap;
        width = qMax(width, x);
    }
    return QSize(width, lineHeight(metrics) * int(all.size()) + 2);
}

QSize TrafficLegend::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void TrafficLegend::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(legendFont());
    const QFontMetrics metrics(painter.font());
    UserDefaults &defaults = UserDefaults::standard();
    const QList<QStringList> all = lines();
    const int rowHeight = lineHeight(metrics);
    const int side = swatchSide(metrics);
    for (int line = 0; line < all.size(); ++line) {
        const int top = 1 + line * rowHeight;
        const QRect row(0, top, width(), rowHeight);
        painter.setPen(palette().color(QPalette::WindowText));
        const QString arrow = arrowForLine(line);
        painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, arrow);
        int x = metrics.horizontalAdvance(arrow) + kGap;
        for (const QString &key : all.at(line)) {
            const QRect swatch(x, top + (rowHeight - side) / 2, side, side);
            painter.fillRect(swatch, TrafficColors::colorForKey(defaults, key));
            x += side + kGap;
            const QString title = titleForKey(key);
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(QRect(x, top, width() - x, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
            x += metrics.horizontalAdvance(title) + kItemGap;
        }
    }
}

} // namespace quorvel
