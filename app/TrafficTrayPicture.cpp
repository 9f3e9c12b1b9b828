#include "TrafficTrayPicture.h"

#include <QFont>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>

namespace quorvel::TrafficTrayPicture {

namespace {

// Base first, so the stack reads like the window's areas.
const QStringList kUpload { QStringLiteral("us_low"), QStringLiteral("us_default"), QStringLiteral("us_important"),
    QStringLiteral("us_realtime") };
const QStringList kDownload { QStringLiteral("ds_internet"), QStringLiteral("ds_tv") };

double valueAt(const QStringList &series, int index)
{
    return index < series.size() ? series.at(index).toDouble() : 0.0;
}

// The newest reading's rate of a direction, summed over its series.
double currentRate(const TrafficSample &sample, const QStringList &keys)
{
    double sum = 0;
    for (const QString &key : keys)
        sum += kbitPerSecond(static_cast<float>(valueAt(sample.series(key), 0)));
    return sum;
}

// One row of bars: the newest reading at the right.
void drawRow(QPainter &painter, const TrafficSample &sample, const QStringList &keys, double maximum,
    const QRectF &row, const Colours &colours)
{
    int readings = 0;
    for (const QString &key : keys)
        readings = std::max(readings, int(sample.series(key).size()));
    readings = std::min(readings, kReadings);
    // At least two pixels a bar, one between bars.
    const int fitting = std::max(1, int((row.width() + 1) / 3));
    const int bars = std::min(readings, fitting);
    if (bars == 0)
        return;
    // The row's scale: the router's maximum, or the highest bar when the router gives none.
    double scale = maximum;
    if (scale <= 0) {
        for (int i = 0; i < bars; ++i) {
            double sum = 0;
            for (const QString &key : keys)
                sum += kbitPerSecond(valueAt(sample.series(key), i));
            scale = std::max(scale, sum);
        }
    }
    if (scale <= 0)
        return;
    const double step = (row.width() + 1) / bars;
    const double width = std::max(1.0, step - 1);
    for (int i = 0; i < bars; ++i) {
        const double x = row.right() + 1 - (i + 1) * step;
        double base = row.bottom() + 1;
        for (const QString &key : keys) {
            const double rate = kbitPerSecond(valueAt(sample.series(key), i));
            if (rate <= 0)
                continue;
            const double height = std::min(rate / scale, 1.0) * row.height();
            const double top = std::max(row.top(), base - height);
            painter.fillRect(QRectF(x, top, width, base - top), colours(key));
            base = top;
        }
    }
}

void drawRate(QPainter &painter, const QString &text, const QRectF &row, bool darkPanel)
{
    QFont font = painter.font();
    font.setBold(true);
    // The whole text within the row: a smaller font first, then narrower letters. A rate cut
    // at the left ("9.8M" shown as ".8M") would read as another number.
    int pixels = std::max(7, int(row.height() * 0.9));
    font.setPixelSize(pixels);
    while (pixels > 6 && QFontMetricsF(font).horizontalAdvance(text) > row.width()) {
        --pixels;
        font.setPixelSize(pixels);
    }
    painter.setFont(font);
    // A halo in the other colour keeps the digits readable over the bars and any panel.
    QPainterPath path;
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    path.addText(QPointF(0, (metrics.ascent() - metrics.descent()) / 2), font, text);
    const double squeeze = width > row.width() && width > 0 ? row.width() / width : 1.0;
    QTransform place;
    place.translate(row.right() - width * squeeze, row.center().y());
    place.scale(squeeze, 1.0);
    path = place.map(path);
    const QColor ink = darkPanel ? Qt::white : Qt::black;
    QColor halo = darkPanel ? Qt::black : Qt::white;
    halo.setAlphaF(0.7f);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(path, QPen(halo, std::max(1.5, row.height() / 6), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(path, ink);
    painter.setRenderHint(QPainter::Antialiasing, false);
}

} // namespace

QString shortRate(double rate)
{
    const QLocale locale;
    if (rate < 10)
        return locale.toString(rate, 'f', 1);
    if (rate < 1000)
        return locale.toString(rate, 'f', 0);
    if (rate < 10000)
        return locale.toString(rate / 1000, 'f', 1) + QLatin1Char('M');
    return locale.toString(rate / 1000, 'f', 0) + QLatin1Char('M');
}

QImage render(const std::optional<TrafficSample> &sample, int size, const Options &options, const Colours &colours)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (size <= 0)
        return image;
    QPainter painter(&image);
    const double half = (size - 1) / 2.0;
    if (!sample) {
        // Until the router has answered, the two rows' baselines: an item with no picture at all
        // could be neither seen nor clicked.
        QColor line = options.darkPanel ? Qt::white : Qt::black;
        line.setAlphaF(0.5f);
        const int thickness = std::max(1, size / 12);
        painter.fillRect(QRectF(0, half - thickness, size, thickness), line);
        painter.fillRect(QRectF(0, size - thickness, size, thickness), line);
        return image;
    }
    if (options.showGraph && options.menuBackground)
        painter.fillRect(image.rect(), colours(QStringLiteral("Menu")));

    // Upload over download, each half the height, a pixel apart.
    const QRectF upload(0, 0, size, half);
    const QRectF download(0, half + 1, size, half);
    if (options.showGraph) {
        drawRow(painter, *sample, kUpload, kbitPerSecond(sample->max_us.toFloat()), upload, colours);
        drawRow(painter, *sample, kDownload, kbitPerSecond(sample->max_ds.toFloat()), download, colours);
    }
    if (options.showLabels) {
        drawRate(painter, shortRate(currentRate(*sample, kUpload)), upload, options.darkPanel);
        drawRate(painter, shortRate(currentRate(*sample, kDownload)), download, options.darkPanel);
    }
    return image;
}

} // namespace quorvel::TrafficTrayPicture
