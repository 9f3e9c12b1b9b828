#pragma once

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QSet>
#include <QString>
#include <QWidget>

namespace quorvel::test {

// The folder of one test's screenshots under the build's test-output folder; made when missing,
// empty when it cannot be made.
inline QString screenshotFolder(const QString &test)
{
    const QString folder = QStringLiteral(QUORVEL_BINARY_DIR) + QStringLiteral("/test-output/") + test;
    return QDir().mkpath(folder) ? folder : QString();
}

// Saves a picture of the widget as <folder>/<name>.png for a person to look at, and tells whether
// it shows more than minColours colours (sampled every third pixel), so a blank grab is caught.
// Returns an error text, empty when the picture was saved and is not blank.
inline QString saveScreenshot(QWidget *widget, const QString &folder, const QString &name, int minColours)
{
    QApplication::processEvents();
    const QImage image = widget->grab().toImage();
    const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!image.save(file))
        return QStringLiteral("could not save ") + file;
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    }
    return colours.size() > minColours ? QString() : name + QStringLiteral(" looks blank");
}

} // namespace quorvel::test
