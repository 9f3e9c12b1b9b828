#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QLabel;

namespace quorvel {

// Pictures of address-book people: fitted copies kept for the life of the process, the
// application's stand-in pictures, and filling an image view with a person's picture.
namespace PersonImages {

// The picture fitted into size, from the cache by person id and size; a null image when there
// is no data or it is no picture. Cached pictures are not renewed when the person's changes.
QImage imageWithData(const QByteArray &data, const QString &personId, const QSize &size);
// A copy fitted into size keeping its proportions, centred on a transparent picture.
QImage resizedImageWithSize(const QImage &image, const QSize &size);
QImage clearedImageWithSize(const QSize &size);
// An application picture by name ("NewPerson", "PersonImage", "CompanyImage", ...).
QImage applicationImage(const QString &name);

// Shows the person's picture in the view, with a light-grey rounded frame when rounded is set;
// "NewPerson" without a frame when the id is empty, unknown or has no picture.
void setImageForPersonID(const QString &uniqueId, QLabel *view, bool rounded = false);

} // namespace PersonImages
} // namespace quorvel
