/*
 * Reads and writes XML property lists as nested QVariants. parse skips to the first element,
 * requires it to be plist, and hands its first child to readValue, which recurses through dict and
 * array and reports failure through *ok and the reader's error. serialize walks a QVariant with
 * writeValue, picking the element from the variant's type and falling back to string, and
 * writeFile stores the bytes atomically with private access after making the folder.
 */
#include "PropertyList.h"

#include "AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace quorvel::PropertyList {

namespace {

// Codes carried in Result: 1 for content that is not a valid property list, 2 for a file that
// cannot be opened or written.
enum { kParseError = 1, kIoError = 2 };

// Dicts and arrays inside each other; deeper files are refused before the stack runs out.
constexpr int kMaxDepth = 256;

// Reads the element the reader stands on (a start element) into a value.
QVariant readValue(QXmlStreamReader &xml, bool *ok, int depth)
{
    const auto name = xml.name();
    // depth counts enclosing containers, the root being 0, so a dict or array at depth 256 is
    // refused while scalars at that depth are still read.
    if ((name == QLatin1String("dict") || name == QLatin1String("array")) && depth >= kMaxDepth) {
        xml.raiseError(QStringLiteral("nested deeper than %1 levels").arg(kMaxDepth));
        *ok = false;
        return {};
    }
    if (name == QLatin1String("dict")) {
        QVariantMap map;
        QString key;
        // haveKey pairs each key with the next value; a second key before any value replaces the
        // first, and a key left without a value at the end is dropped.
        bool haveKey = false;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("key")) {
                key = xml.readElementText();
                haveKey = true;
                continue;
            }
            if (!haveKey) {
                xml.raiseError(QStringLiteral("value without key in dict"));
                *ok = false;
                return {};
            }
            // A repeated key keeps its last value, since insert overwrites.
            map.insert(key, readValue(xml, ok, depth + 1));
            if (!*ok)
                return {};
            haveKey = false;
        }
        return map;
    }
    if (name == QLatin1String("array")) {
        QVariantList list;
        while (xml.readNextStartElement()) {
            list.append(readValue(xml, ok, depth + 1));
            if (!*ok)
                return {};
        }
        return list;
    }
    if (name == QLatin1String("string"))
        return xml.readElementText();
    if (name == QLatin1String("integer")) {
        bool numberOk = false;
        // Surrounding whitespace is allowed: " 42 " gives 42, while "4.2" or an empty element
        // fails.
        const qlonglong v = xml.readElementText().trimmed().toLongLong(&numberOk);
        if (!numberOk) {
            xml.raiseError(QStringLiteral("bad integer"));
            *ok = false;
        }
        // The value is returned even on failure; callers discard it because *ok is false.
        return v;
    }
    if (name == QLatin1String("real")) {
        bool numberOk = false;
        const double v = xml.readElementText().trimmed().toDouble(&numberOk);
        if (!numberOk) {
            xml.raiseError(QStringLiteral("bad real"));
            *ok = false;
        }
        return v;
    }
    if (name == QLatin1String("true") || name == QLatin1String("false")) {
        const bool v = name == QLatin1String("true");
        // true and false are empty elements; skipping moves the reader past their end tag.
        xml.skipCurrentElement();
        return v;
    }
    if (name == QLatin1String("date")) {
        // An unparseable date gives an invalid QDateTime, not an error.
        QDateTime when = QDateTime::fromString(xml.readElementText().trimmed(), Qt::ISODate);
        return when.toUTC();
    }
    if (name == QLatin1String("data")) {
        QByteArray text = xml.readElementText().toLatin1();
        // Base64 is often wrapped and indented, so all whitespace is removed before decoding.
        text.replace(' ', "").replace('\n', "").replace('\t', "").replace('\r', "");
        return QByteArray::fromBase64(text);
    }
    xml.raiseError(QStringLiteral("unknown element ") + name.toString());
    *ok = false;
    return {};
}

void writeValue(QXmlStreamWriter &xml, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
    // A QVariantHash goes through toMap, so its keys come out sorted like a map's.
    case QMetaType::QVariantHash: {
        xml.writeStartElement(QStringLiteral("dict"));
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            xml.writeTextElement(QStringLiteral("key"), it.key());
            writeValue(xml, it.value());
        }
        xml.writeEndElement();
        break;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        xml.writeStartElement(QStringLiteral("array"));
        for (const QVariant &element : value.toList())
            writeValue(xml, element);
        xml.writeEndElement();
        break;
    case QMetaType::Bool:
        xml.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Every integer width is written as one signed decimal, which parse reads back as
        // qlonglong.
        xml.writeTextElement(QStringLiteral("integer"), QString::number(value.toLongLong()));
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        // 17 significant digits are enough for a double to read back to the same value.
        xml.writeTextElement(QStringLiteral("real"), QString::number(value.toDouble(), 'g', 17));
        break;
    case QMetaType::QDateTime:
        xml.writeTextElement(QStringLiteral("date"),
                             value.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")));
        break;
    case QMetaType::QByteArray:
        xml.writeTextElement(QStringLiteral("data"), QString::fromLatin1(value.toByteArray().toBase64()));
        break;
    default:
        // Any other type, an invalid QVariant included, is written as its toString text and so
        // reads back as a string.
        xml.writeTextElement(QStringLiteral("string"), value.toString());
        break;
    }
}

} // namespace

Result<QVariant> parse(const QByteArray &bytes)
{
    QXmlStreamReader xml(bytes);
    // Property lists name an external DTD; it is never fetched or expanded.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement())
            break;
    }
    // The prolog, DOCTYPE and comments are passed over by the loop above; the first element must
    // be plist.
    if (!xml.isStartElement() || xml.name() != QLatin1String("plist"))
        return Result<QVariant>::failure(kParseError, QStringLiteral("not a property list"));
    // The first child of plist is the root value; anything after it is not read.
    if (!xml.readNextStartElement())
        return Result<QVariant>::failure(kParseError, QStringLiteral("empty property list"));
    bool ok = true;
    QVariant root = readValue(xml, &ok, 0);
    // Both checks are needed: the reader can fail on malformed XML in a way that only ends a dict
    // or array loop early, leaving ok true.
    if (!ok || xml.hasError())
        return Result<QVariant>::failure(kParseError, xml.errorString());
    return root;
}

Result<QVariant> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<QVariant>::failure(kIoError, file.errorString());
    return parse(file.readAll());
}

QByteArray serialize(const QVariant &root)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    // A negative indent makes the writer indent with tabs.
    xml.setAutoFormattingIndent(-1);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    writeValue(xml, root);
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

Result<void> writeFile(const QString &path, const QVariant &root)
{
    // The result of mkpath is not checked; a folder that could not be made shows up as the write's
    // failure.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (const Result<void> written = AtomicFile::write(path, serialize(root), AtomicFile::Access::Private); !written)
        return Result<void>::failure(kIoError, written.message());
    return {};
}

} // namespace quorvel::PropertyList
