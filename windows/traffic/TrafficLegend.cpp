/*
 * Draws the traffic chart's legend: for each line of keys (download first, then upload) a leading
 * mark, then a colour swatch and a localized title for each key. layoutForWidth places every item
 * in rows for a given width, and heightForWidth, the size hints and paintEvent all work from that
 * one layout, so the measured rows and the drawn rows agree. Colours are read from the user
 * defaults at each paint, and any change to a "trafficMonitorColor" default schedules a repaint.
 */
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
    // The font's own height once it passes 13, so a large font never makes rows overlap.
    return qMax(kLineHeight, metrics.height());
}

int swatchSide(const QFontMetrics &metrics)
{
    // The swatch grows in proportion: a 26-pixel line gives qRound(26 * 9 / 13) = 18, and it never
    // falls below 9.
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
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // With a fixed vertical policy the layout asks heightForWidth, so the legend grows taller as
    // its rows wrap.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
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

QList<TrafficLegend::Placed> TrafficLegend::layoutForWidth(int width) const
{
    // Each line starts with its arrow; an item that does not fit its row begins a new row under
    // the arrow, so that a narrow window or a large font cuts no name.
    const QFontMetrics metrics(legendFont());
    const int side = swatchSide(metrics);
    QList<Placed> placed;
    int row = 0;
    const QList<QStringList> all = lines();
    for (int line = 0; line < all.size(); ++line) {
        // Every row of this line starts at the same indent, past the mark, which is drawn only on
        // the line's first row.
        const int indent = metrics.horizontalAdvance(arrowForLine(line)) + kGap;
        int x = indent;
        for (const QString &key : all.at(line)) {
            const int itemWidth = side + kGap + metrics.horizontalAdvance(titleForKey(key));
            // The x > indent test keeps the first item of a row on it even if it overflows, so a
            // width of 0 gives one item per row and no empty rows.
            if (x > indent && x + itemWidth > width) {
                ++row;
                x = indent;
            }
            placed.append({ line, row, x, key });
            x += itemWidth + kItemGap;
        }
        // Each line starts a new row, so download and upload items never share one.
        ++row;
    }
    return placed;
}

int TrafficLegend::heightForWidth(int width) const
{
    const QList<Placed> placed = layoutForWidth(width);
    // Rows only grow, so the last item holds the highest row.
    const int rows = placed.isEmpty() ? 0 : placed.constLast().row + 1;
    // The extra 2 leaves the 1-pixel margin that paintEvent puts above the first row, and one more
    // below the last.
    return lineHeight(QFontMetrics(legendFont())) * rows + 2;
}

QSize TrafficLegend::sizeHint() const
{
    // Every line on one row.
    const QFontMetrics metrics(legendFont());
    int width = 0;
    // With unlimited width no item wraps, so the widest row sets the width; kItemGap adds a
    // trailing gap.
    for (const Placed &item : layoutForWidth(QWIDGETSIZE_MAX))
        width = qMax(width, item.x + swatchSide(metrics) + kGap + metrics.horizontalAdvance(titleForKey(item.key)));
    return QSize(width + kItemGap, heightForWidth(QWIDGETSIZE_MAX));
}

QSize TrafficLegend::minimumSizeHint() const
{
    // One item per row at the least.
    const QFontMetrics metrics(legendFont());
    int width = 0;
    // Width 0 puts each item on its own row, so this is the widest single item with its indent.
    for (const Placed &item : layoutForWidth(0))
        width = qMax(width, item.x + swatchSide(metrics) + kGap + metrics.horizontalAdvance(titleForKey(item.key)));
    return QSize(width, heightForWidth(QWIDGETSIZE_MAX));
}

void TrafficLegend::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(legendFont());
    const QFontMetrics metrics(painter.font());
    UserDefaults &defaults = UserDefaults::standard();
    const int rowHeight = lineHeight(metrics);
    const int side = swatchSide(metrics);
    painter.setPen(palette().color(QPalette::WindowText));
    int arrowLine = -1;
    for (const Placed &item : layoutForWidth(width())) {
        const int top = 1 + item.row * rowHeight;
        // The mark is drawn once, on the first row of its line, since items come grouped by line.
        if (item.line != arrowLine) {
            arrowLine = item.line;
            painter.drawText(QRect(0, top, width(), rowHeight), Qt::AlignLeft | Qt::AlignVCenter, arrowForLine(item.line));
        }
        // Centred in the row: with a row of 13 and a side of 9 the swatch starts 2 below the row's
        // top.
        const QRect swatch(item.x, top + (rowHeight - side) / 2, side, side);
        painter.fillRect(swatch, TrafficColors::colorForKey(defaults, item.key));
        const int x = item.x + side + kGap;
        painter.drawText(QRect(x, top, width() - x, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, titleForKey(item.key));
    }
}

} // namespace quorvel
