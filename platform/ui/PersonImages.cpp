/*
 * Loads, fits and caches person pictures and fills labels with them. resizedImageWithSize() scales
 * an image into a size, keeping its proportions, and centres it on a transparent canvas from
 * clearedImageWithSize(). imageWithData() keeps the fitted result per person id and size in a
 * process-wide cache guarded by a mutex. setImageForPersonID() looks the person up in the shared
 * address book and draws the picture into the label, framed when asked.
 */
#include "PersonImages.h"

#include "AddressBook.h"
#include "RoundedRect.h"

#include <QHash>
#include <QLabel>
#include <QMutex>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace quorvel::PersonImages {

namespace {

struct Cache
{
    QMutex mutex;
    // Keyed by person id first, then by the packed size from sizeKey().
    QHash<QString, QHash<quint64, QImage>> pictures;
};

Cache &cache()
{
    static Cache c;
    return c;
}

quint64 sizeKey(const QSize &size)
{
    // Width goes in the upper 32 bits and height in the lower 32, so each size gets its own key;
    // for example, 64x48 becomes (64 << 32) | 48.
    return (quint64(quint32(size.width())) << 32) | quint32(size.height());
}

} // namespace

QImage clearedImageWithSize(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage resizedImageWithSize(const QImage &image, const QSize &size)
{
    if (image.isNull() || size.isEmpty())
        return {};
    const double w = image.width();
    const double h = image.height();
    int fittedW = size.width();
    int fittedH = size.height();
    // The longer side fills the target and the other side shrinks in proportion, to at least 1
    // pixel. For example, a 200x100 image fitted into 64x64 becomes 64x32, placed at y 16.
    if (w > h)
        fittedH = std::max(1, int(std::floor(h / w * size.width())));
    else
        fittedW = std::max(1, int(std::floor(w / h * size.height())));
    QImage out = clearedImageWithSize(size);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QRect((size.width() - fittedW) / 2, (size.height() - fittedH) / 2, fittedW, fittedH), image);
    return out;
}

QImage imageWithData(const QByteArray &data, const QString &personId, const QSize &size)
{
    if (data.isEmpty())
        return {};
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    // operator[] creates an empty slot on first use. Only a null slot is filled, so data that
    // decodes to no picture is decoded again on each call.
    QImage &slot = c.pictures[personId][sizeKey(size)];
    if (slot.isNull())
        slot = resizedImageWithSize(QImage::fromData(data), size);
    return slot;
}

QImage applicationImage(const QString &name)
{
    return QImage(QStringLiteral(":/images/") + name + QStringLiteral(".png"));
}

void setImageForPersonID(const QString &uniqueId, QLabel *view, bool rounded)
{
    if (!view)
        return;
    QImage picture;
    const auto book = AddressBook::shared();
    if (book && !uniqueId.isEmpty()) {
        if (const auto person = book->personWithUniqueId(uniqueId))
            picture = QImage::fromData(person->imageData);
    }
    // A label that has no size yet gets 64x64.
    const QSize size = view->size().isEmpty() ? QSize(64, 64) : view->size();
    if (picture.isNull()) {
        view->setPixmap(QPixmap::fromImage(resizedImageWithSize(applicationImage(QStringLiteral("NewPerson")), size)));
        return;
    }
    QImage shown = resizedImageWithSize(picture, size);
    if (rounded) {
        QImage framed = clearedImageWithSize(size);
        QPainter painter(&framed);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the 1-pixel border stroke inside the image.
        const QPainterPath path = RoundedRect::bezierPathWithRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 6.0F);
        painter.setClipPath(path);
        painter.drawImage(0, 0, shown);
        // Clipping is turned off so the border is stroked along the full width of the path, not
        // only its inner half.
        painter.setClipping(false);
        painter.setPen(QPen(QColor(211, 211, 211), 1.0));
        painter.drawPath(path);
        shown = framed;
    }
    view->setPixmap(QPixmap::fromImage(shown));
}

} // namespace quorvel::PersonImages
