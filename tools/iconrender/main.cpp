// Renders the application icon into the PNG sizes the icon theme wants, at build time:
//   quorvel_iconrender ICON.svg OUTDIR SIZE...
// writes OUTDIR/SIZExSIZE/apps/quorvel.png for each size.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char *argv[])
{
    // The offscreen platform must be chosen before QGuiApplication is built, so that rendering
    // needs no display at build time.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // At least the SVG, the output folder and one size are required.
    if (args.size() < 4) {
        std::fputs("usage: quorvel_iconrender ICON.svg OUTDIR SIZE...\n", stderr);
        return 2;
    }
    QSvgRenderer svg(args.at(1));
    if (!svg.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    // completeBaseName() drops only the last suffix: "quorvel.svg" gives "quorvel", and so
    // "quorvel.png".
    const QString name = QFileInfo(args.at(1)).completeBaseName();
    for (qsizetype i = 3; i < args.size(); ++i) {
        const int size = args.at(i).toInt();
        // A non-number or a non-positive size stops with code 2. Sizes processed before it stay
        // written.
        if (size <= 0)
            return 2;
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // The image buffer starts uninitialised, so it is cleared to transparent before the SVG is
        // drawn over it.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        // Painting is ended before the image is saved, so the saved file contains the finished
        // drawing.
        painter.end();
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(args.at(2)).arg(size);
        if (!QDir().mkpath(folder) || !image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
