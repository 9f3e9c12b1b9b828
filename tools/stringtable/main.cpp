// Turns the string tables (resources/strings/<language>.json, one JSON object of key → text per
// language) into C++ source: per language an array of key/text pairs sorted by key, so that the
// program looks texts up in read-only data instead of parsing JSON at every start.
//
//   quorvel_stringtable <output.cpp> <language>=<table.json> ...
//
// A table that is not a JSON object of texts fails the build with the file and key named.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "quorvel_stringtable: %s\n", qPrintable(message));
    std::exit(1);
}

QByteArray escape(const char *format, unsigned value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, value);
    return QByteArray(buffer);
}

// A UTF-16 literal body that compiles to exactly these code units.
QByteArray literal(const QString &text, const QString &where)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit == u'"' || unit == u'\\') {
            out += '\\';
            out += char(unit);
        } else if (unit >= 0x20 && unit < 0x7f) {
            out += char(unit);
        } else if (unit < 0x80) {
            // Always three octal digits, so a following digit is never read as part of it.
            out += escape("\\%03o", unsigned(unit));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += escape("\\U%08x", unsigned(QChar::surrogateToUcs4(unit, text.at(i + 1).unicode())));
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            fail(QStringLiteral("%1: a lone surrogate (U+%2) is not a text").arg(where).arg(unsigned(unit), 4, 16, QLatin1Char('0')));
        } else {
            out += escape("\\u%04x", unsigned(unit));
        }
    }
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3)
        fail(QStringLiteral("usage: quorvel_stringtable <output.cpp> <language>=<table.json> ..."));

    QByteArray source =
        "// Made by quorvel_stringtable from the JSON string tables at build time; edit those.\n"
        "#include \"LocalizedTables.h\"\n\n"
        "#include <iterator>\n\n"
        "namespace quorvel::LocalizedStrings::tables {\n\nnamespace {\n\n";
    QByteArray index = "const Table kTables[] = {\n";
    for (int a = 2; a < argc; ++a) {
        const QString argument = QString::fromLocal8Bit(argv[a]);
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        if (equals <= 0)
            fail(QStringLiteral("not <language>=<table.json>: %1").arg(argument));
        const QString language = argument.left(equals);
        const QString path = argument.mid(equals + 1);
        // The language names the table's variables.
        for (const QChar c : language) {
            if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('_'))
                fail(QStringLiteral("not a language name: %1").arg(language));
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError)
            fail(QStringLiteral("%1: %2 at offset %3").arg(path, error.errorString()).arg(error.offset));
        if (!document.isObject())
            fail(QStringLiteral("%1: not a JSON object").arg(path));
        const QJsonObject object = document.object();
        std::vector<std::pair<QString, QString>> entries;
        entries.reserve(size_t(object.size()));
        for (auto e = object.begin(); e != object.end(); ++e) {
            if (!e.value().isString())
                fail(QStringLiteral("%1: the value of \"%2\" is not a text").arg(path, e.key()));
            entries.emplace_back(e.key(), e.value().toString());
        }
        // The order the look-up searches in.
        std::sort(entries.begin(), entries.end(),
            [](const auto &a, const auto &b) { return QStringView(a.first) < QStringView(b.first); });

        // All texts of the language in one block of read-only data, the entries as offsets into
        // it: no pointer in the table, so nothing the loader has to relocate at start. Each text
        // ends in a NUL of its own, as strings handed to C functions are expected to.
        const QByteArray name = language.toLatin1();
        QByteArray block;
        QByteArray rows;
        qsizetype offset = 0;
        const auto append = [&](const QString &text, const QString &where) {
            block += "    u\"" + literal(text, where) + "\\000\"\n";
            const QByteArray row = QByteArray::number(offset) + ", " + QByteArray::number(text.size());
            offset += text.size() + 1;
            return row;
        };
        for (const auto &[key, text] : entries) {
            const QString where = path + QStringLiteral(": \"") + key + QLatin1Char('"');
            const QByteArray keyRow = append(key, where);
            rows += "    {" + keyRow + ", " + append(text, where) + "},\n";
        }
        if (offset > 0xffffffffLL)
            fail(QStringLiteral("%1: too many texts").arg(path));
        source += "constexpr char16_t kText_" + name + "[] =\n" + (block.isEmpty() ? "    u\"\"\n" : block) + ";\n\n";
        source += "constexpr Entry kEntries_" + name + "[] = {\n" + rows + "};\n\n";
        index += "    {u\"" + literal(language, path) + "\", kText_" + name + ", kEntries_" + name
            + ", qsizetype(std::size(kEntries_" + name + "))},\n";
    }
    index += "};\n\nconst qsizetype kTableCount = qsizetype(std::size(kTables));\n";
    source += "} // namespace\n\n" + index + "\n} // namespace quorvel::LocalizedStrings::tables\n";

    QSaveFile output(QString::fromLocal8Bit(argv[1]));
    if (!output.open(QIODevice::WriteOnly) || output.write(source) != source.size() || !output.commit())
        fail(QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(argv[1]), output.errorString()));
    return 0;
}
