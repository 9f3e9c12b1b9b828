#include "CallListImport.h"

#include "CallListExport.h"
#include "LocalTimeOffsets.h"
#include "Clock.h"
#include "DataProblems.h"
#include "LocalizedStrings.h"
#include "MainThread.h"
#include "NotificationCenter.h"
#include "QVAction.h"
#include "QVCallinglist.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "QVSessionManager.h"
#include "QVStatusMenu.h"
#include "RouterExchange.h"
#include "RouterOutage.h"
#include "RouterTypes.h"
#include "SqliteDatabase.h"
#include "UserNotificationCenter.h"
#include "adressbooksearch.h"
#include "methods.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QHash>
#include <QStringDecoder>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <vector>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

namespace quorvel {

Q_LOGGING_CATEGORY(lcCallImport, "quorvel.callimport")

namespace {

QMutex addressBookMutex;
CallListImport::AddressBookSearch addressBookSearch;

CallListImport::AddressBookSearch currentAddressBookSearch()
{
    QMutexLocker lock(&addressBookMutex);
    if (addressBookSearch)
        return addressBookSearch;
    // One import asks for every number the cache lacks: the book is indexed at the first question
    // rather than read whole for each.
    return [index = std::shared_ptr<AddressBookNumberIndex>()](
               const QString &number, const QStringList &prefixis) mutable {
        if (!index || index->prefixis() != prefixis)
            index = std::make_shared<AddressBookNumberIndex>(prefixis);
        return index->find(number).toList();
    };
}

// The router's test number, which it puts into the first lines of some lists.
constexpr QByteArrayView testNumber("1234567");
constexpr int testNumberLines = 6;
constexpr qint64 overlapSeconds = 86400;

// Where a line's fields are. `fields` is how many a line must have (0: any line of six or more
// fields, the layout then chosen per line as older files without a header have it).
struct CallListColumns
{
    int fields = 0;
    int name = 2; // -1: the list has no name column
    int number = 3;
    int extension = 4;
    int line = 5;
    int duration = 6;
};

// Columns by their count, as the header has them. Labels differ by language and firmware (the
// English header even repeats one), so only position and count are trusted. Eight and more:
// "Landes-/Ortsnetzbereich" after the number, which is not stored.
std::optional<CallListColumns> columnsForCount(qsizetype count)
{
    if (count < 6)
        return std::nullopt;
    if (count == 6)
        return CallListColumns { 6, -1, 2, 3, 4, 5 };
    if (count == 7)
        return CallListColumns { 7, 2, 3, 4, 5, 6 };
    return CallListColumns { 8, 2, 3, 5, 6, 7 };
}

constexpr QByteArrayView utf8ByteOrderMark("\xEF\xBB\xBF");

QByteArrayView withoutByteOrderMark(QByteArrayView text)
{
    return text.startsWith(utf8ByteOrderMark) ? text.sliced(utf8ByteOrderMark.size()) : text;
}

bool isHeaderLabel(QByteArrayView field)
{
    return field.compare("Typ", Qt::CaseInsensitive) == 0 || field.compare("Type", Qt::CaseInsensitive) == 0;
}

// A call line as a list without header begins with: a type, a date "dd.MM.yy HH:mm" (or with a
// four-digit year) and at least four fields more. A web page or any other text is no call list.
bool looksLikeCallLine(QByteArrayView line)
{
    if (line.count(';') < 5)
        return false;
    const qsizetype typeEnd = line.indexOf(';');
    const QByteArrayView type = line.first(typeEnd);
    if (type.isEmpty() || type.size() > 2 || !std::all_of(type.begin(), type.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const qsizetype dateEnd = line.indexOf(';', typeEnd + 1);
    const QByteArrayView date = line.sliced(typeEnd + 1, dateEnd - typeEnd - 1);
    return (date.size() == 14 || date.size() == 16) && date.at(2) == '.' && date.at(5) == '.'
        && date.at(date.size() - 6) == ' ' && date.at(date.size() - 3) == ':';
}

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// The call list's bytes, from the router (its answer as it came: UTF-8 from the list page,
// ISO-8859-1 from the older named file) or from a file (UTF-8, read a piece at a time, so that
// a long list never sits in memory whole). Lines end at LF; a CR before it belongs to the line
// end. Every line is handed out in UTF-8, the form the store keeps: UTF-8 as it came, bytes that
// are no UTF-8 as U+FFFD, ISO-8859-1 converted. A byte order mark is dropped at the start of
// the text, and from a file at the start of every line (each line of a file is decoded on its
// own).
class CallListBytes
{
public:
    enum class Encoding { Utf8, Latin1 };

    CallListBytes() = default;
    CallListBytes(QByteArray answer, Encoding encoding)
        : m_bytes(std::move(answer)), m_end(m_bytes.size()), m_latin1(encoding == Encoding::Latin1)
    { }
    // A file is UTF-8 when all of it is valid UTF-8, else ISO-8859-1 as the router writes its
    // saved lists: it is read through once first to tell.
    explicit CallListBytes(QFile *file) : m_file(file), m_latin1(!isUtf8(file)), m_markOnEveryLine(true)
    {
        m_bytes.resize(pieceBytes);
    }

    // Ends the text at its last line end (a download cut short mid-line).
    void dropUnfinishedLastLine()
    {
        if (!m_file && m_end > 0 && m_bytes.at(m_end - 1) != '\n')
            m_end = QByteArrayView(m_bytes).first(m_end).lastIndexOf('\n') + 1;
    }

    // The next line, valid until the following call; false after the last. The index of the
    // line (0 for the first) is lineIndex().
    bool nextLine(QByteArrayView *line)
    {
        if (m_repeat) {
            m_repeat = false;
            *line = m_line;
            return true;
        }
        QByteArrayView raw;
        while (true) {
            const qsizetype end = QByteArrayView(m_bytes.constData(), m_end).indexOf('\n', m_position);
            if (end >= 0) {
                raw = QByteArrayView(m_bytes.constData() + m_position, end - m_position);
                m_position = end + 1;
                break;
            }
            if (!readMore()) {
                if (m_position >= m_end)
                    return false;
                raw = QByteArrayView(m_bytes.constData() + m_position, m_end - m_position);
                m_position = m_end;
                break;
            }
        }
        ++m_index;
        m_line = inUtf8(raw);
        *line = m_line;
        return true;
    }
    // The next nextLine() hands out the same line again.
    void repeatLine() { m_repeat = true; }
    qsizetype lineIndex() const { return m_index; }

    // Reads the lines before the calls: "sep=;" and the header, or a header alone. Nothing when
    // the text is no call list. A file may also be a bare list of call lines (no header), or carry
    // a header line of its own; its lines are then taken as they come.
    std::optional<CallListColumns> readHeader(bool fromRouter)
    {
        QByteArrayView first;
        if (!nextLine(&first))
            return std::nullopt;
        first = withoutByteOrderMark(first);
        if (first.startsWith("sep=")) {
            QByteArrayView header;
            if (!nextLine(&header))
                return std::nullopt;
            if (const auto columns = columnsForCount(header.count(';') + 1))
                return columns;
            return fromRouter ? std::nullopt : std::optional<CallListColumns>(CallListColumns());
        }
        const qsizetype semicolon = first.indexOf(';');
        if (semicolon > 0 && isHeaderLabel(first.first(semicolon)))
            return columnsForCount(first.count(';') + 1);
        if (fromRouter || !looksLikeCallLine(first))
            return std::nullopt;
        // A bare list: its first line is a call line.
        repeatLine();
        return CallListColumns();
    }

private:
    // Whether the rest of the file is valid UTF-8; the file is read from where it stands and left
    // there again. Read a piece at a time, each cut after its last line end (a character is
    // never cut in two there).
    static bool isUtf8(QFile *file)
    {
        const qint64 start = file->pos();
        QByteArray carried;
        bool valid = true;
        while (valid) {
            QByteArray piece = file->read(pieceBytes);
            if (piece.isEmpty())
                break;
            carried += piece;
            const qsizetype cut = carried.lastIndexOf('\n') + 1;
            valid = QByteArrayView(carried).first(cut).isValidUtf8();
            carried.remove(0, cut);
        }
        valid = valid && QByteArrayView(carried).isValidUtf8();
        file->seek(start);
        return valid;
    }

    // Small enough for an ordinary allocation (larger blocks are mapped and unmapped one by one,
    // which under the address sanitizer costs more than the import of a short list).
    static constexpr qsizetype pieceBytes = 32 * 1024;

    // A file: moves the unread rest to the front and reads the next piece behind it (more room
    // for a line longer than a piece). False at the file's end.
    bool readMore()
    {
        if (!m_file)
            return false;
        const qsizetype rest = m_end - m_position;
        if (rest > 0 && m_position > 0)
            std::memmove(m_bytes.data(), m_bytes.constData() + m_position, size_t(rest));
        m_position = 0;
        m_end = rest;
        if (m_end == m_bytes.size())
            m_bytes.resize(m_bytes.size() * 2);
        const qint64 read = m_file->read(m_bytes.data() + m_end, m_bytes.size() - m_end);
        if (read <= 0) {
            if (read < 0)
                qCWarning(lcCallImport).noquote() << "Reading the call list failed:" << m_file->errorString();
            m_file = nullptr;
            return false;
        }
        m_end += read;
        return true;
    }

    QByteArrayView inUtf8(QByteArrayView raw)
    {
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (m_latin1) {
            if (isAscii(raw))
                return raw;
            m_converted.resize(raw.size() * 2);
            char *out = m_converted.data();
            for (const char c : raw) {
                const auto byte = static_cast<unsigned char>(c);
                if (byte < 0x80) {
                    *out++ = c;
                } else {
                    *out++ = char(0xC0 | (byte >> 6));
                    *out++ = char(0x80 | (byte & 0x3F));
                }
            }
            return QByteArrayView(m_converted.constData(), out - m_converted.constData());
        }
        if (m_markOnEveryLine || m_index == 0)
            raw = withoutByteOrderMark(raw);
        if (raw.isValidUtf8())
            return raw;
        m_decoded.resize(raw.size());
        const QChar *end = m_decoder.appendToBuffer(m_decoded.data(), raw);
        m_converted = QStringView(m_decoded.constData(), end - m_decoded.constData()).toUtf8();
        return m_converted;
    }

    QFile *m_file = nullptr;
    QByteArray m_bytes;
    qsizetype m_end = 0;
    qsizetype m_position = 0;
    bool m_latin1 = false;
    bool m_markOnEveryLine = false;
    bool m_repeat = false;
    qsizetype m_index = -1;
    QByteArrayView m_line;
    QByteArray m_converted;
    QString m_decoded;
    // Byte order marks are dropped above, where they count; any other stays a character.
    QStringDecoder m_decoder { QStringDecoder::Utf8,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom };
};

// One call line's fields, as UTF-8 views into the line.
struct CallListFields
{
    int type = 0;
    QByteArrayView date;
    QByteArrayView name;
    QByteArrayView number;
    QByteArrayView extension;
    QByteArrayView line;
    QByteArrayView duration;
};

enum class FieldsResult { Call, Skip, Malformed };

// The call type, read as QString::toInt reads it.
std::optional<int> callType(QByteArrayView field)
{
    if (field.size() <= 9) {
        int value = 0;
        bool digits = !field.isEmpty();
        for (const char c : field) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            value = value * 10 + (c - '0');
        }
        if (digits)
            return value;
    }
    bool ok = false;
    const int value = QString::fromUtf8(field).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

FieldsResult parseFields(QByteArrayView text, const CallListColumns &columns, CallListFields *call)
{
    if (text.isEmpty())
        return FieldsResult::Skip;
    std::array<QByteArrayView, 8> fields;
    qsizetype count = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype semicolon = text.indexOf(';', from);
        const qsizetype end = semicolon < 0 ? text.size() : semicolon;
        if (count < qsizetype(fields.size()))
            fields[count] = text.sliced(from, end - from);
        ++count;
        if (semicolon < 0)
            break;
        from = semicolon + 1;
    }
    CallListColumns layout = columns;
    if (layout.fields == 0) {
        // Per line, as a list without header has it: with the name from seven fields on.
        if (count < 6)
            return FieldsResult::Skip;
        layout = count >= 7 ? CallListColumns { 7, 2, 3, 4, 5, 6 } : CallListColumns { 6, -1, 2, 3, 4, 5 };
    } else if (count < layout.fields) {
        return FieldsResult::Malformed;
    }
    if (fields[0].isEmpty())
        return FieldsResult::Skip;
    const std::optional<int> type = callType(fields[0]);
    if (!type)
        return FieldsResult::Skip;
    call->type = *type;
    call->date = fields[1];
    call->name = layout.name >= 0 ? fields[layout.name] : QByteArrayView();
    call->number = fields[layout.number];
    call->extension = fields[layout.extension];
    call->line = fields[layout.line];
    call->duration = fields[layout.duration];
    return FieldsResult::Call;
}

// Local call times to seconds since 1970. The time zone is asked once per local day (hour by
// hour on a day near a change of the zone's offset): the list is sorted by date, so most lines
// share the day of the line before.
class LocalMinutes
{
public:
    std::optional<qint64> secsSinceEpoch(QByteArrayView text)
    {
        // "dd.MM.yy HH:mm" or "dd.MM.yyyy HH:mm"; anything else goes the careful way.
        const bool longYear = text.size() == 16;
        if (!longYear && text.size() != 14)
            return careful(text);
        const qsizetype t = longYear ? 11 : 9;
        int day = 0, month = 0, year = 0, hour = 0, minute = 0;
        if (text[2] != '.' || text[5] != '.' || text[t - 1] != ' ' || text[t + 2] != ':'
            || !digits(text.sliced(0, 2), &day) || !digits(text.sliced(3, 2), &month)
            || !digits(text.sliced(6, longYear ? 4 : 2), &year) || !digits(text.sliced(t, 2), &hour)
            || !digits(text.sliced(t + 3, 2), &minute))
            return careful(text);
        if (!longYear)
            year += 2000;
        if (year != m_year || month != m_month || day != m_day) {
            const QDate date(year, month, day);
            if (!date.isValid() || hour > 23 || minute > 59)
                return std::nullopt;
            m_year = year;
            m_month = month;
            m_day = day;
            m_hour = -1;
            // A day far from any change of the zone's offset keeps one offset throughout, so
            // its hours are counted from its start; the offset is read without a mktime (which
            // reads the zone anew each time). A day near a change is left to Qt hour by hour.
            const std::optional<qint64> start = steadyMidnight(date);
            m_plainDay = start.has_value();
            m_dayStart = start.value_or(0);
        }
        if (hour != m_hour) {
            if (hour > 23)
                return std::nullopt;
            m_hour = hour;
            m_hourStart = m_plainDay ? m_dayStart + hour * 3600
                                     : QDateTime(QDate(year, month, day), QTime(hour, 0)).toSecsSinceEpoch();
        }
        if (minute > 59)
            return std::nullopt;
        return m_hourStart + minute * 60;
    }

private:
    // The start of a local day when the zone's offset is the same from a day before it to a
    // day after its end (no change of the offset anywhere near: the day's local times are each
    // met once, an hour after the other); nothing otherwise.
    std::optional<qint64> steadyMidnight(const QDate &date)
    {
        constexpr qint64 unixEpochJulianDay = 2440588;
        const qint64 wall = (date.toJulianDay() - unixEpochJulianDay) * 86400;
        const int offset = m_offsets.offsetAt(wall - m_offsets.offsetAt(wall));
        const qint64 start = wall - offset;
        for (const qint64 moment : { start - 86400, start, start + 86400, start + 2 * 86400 }) {
            if (m_offsets.offsetAt(moment) != offset)
                return std::nullopt;
        }
        return start;
    }

    static bool digits(QByteArrayView text, int *value)
    {
        int result = 0;
        for (const char c : text) {
            if (c < '0' || c > '9')
                return false;
            result = result * 10 + (c - '0');
        }
        *value = result;
        return true;
    }
    static std::optional<qint64> careful(QByteArrayView text)
    {
        const QDateTime when = CallListImport::parseCallDate(QString::fromUtf8(text));
        return when.isValid() ? std::optional<qint64>(when.toSecsSinceEpoch()) : std::nullopt;
    }

    LocalTimeOffsets m_offsets;
    int m_year = -1;
    int m_month = -1;
    int m_day = -1;
    int m_hour = -1;
    qint64 m_dayStart = 0;
    bool m_plainDay = false;
    qint64 m_hourStart = 0;
};

bool parseNumber(const QString &text, int length, int *value)
{
    if (text.size() != length)
        return false;
    bool ok = false;
    *value = text.toInt(&ok);
    return ok;
}

// What the cache and the Address Book answered for each number of one import. An open-addressing
// table of small slots that keep a number of up to 17 bytes (all real ones) with its hash, so
// that a look-up mostly reads one slot and copies nothing; longer numbers are kept aside.
class NumberFacts
{
public:
    enum Fact : quint8 { InCache = 1, NotInCache = 2, NotInAddressBook = 4 };

    NumberFacts() : m_slots(1024) { }

    // The hash of a number for at(). Its slot is fetched into the processor's cache meanwhile: a
    // big list's table is larger than that cache, and the look-up would otherwise wait for it.
    quint32 prefetch(QByteArrayView number) const
    {
        const auto hash = static_cast<quint32>(qHash(number, m_seed));
        const char *slot = reinterpret_cast<const char *>(&m_slots[hash & (m_slots.size() - 1)]);
        __builtin_prefetch(slot);
        __builtin_prefetch(slot + sizeof(Slot) - 1);
        return hash;
    }

    // The facts of a number, 0 for one not met before; valid until the next call. hash is the
    // number's from prefetch().
    quint8 &at(QByteArrayView number, quint32 hash)
    {
        size_t index = hash & (m_slots.size() - 1);
        while (m_slots[index].used) {
            Slot &slot = m_slots[index];
            if (slot.hash == hash && bytesOf(slot) == number)
                return slot.facts;
            index = (index + 1) & (m_slots.size() - 1);
        }
        if ((m_count + 1) * 2 > m_slots.size()) {
            grow();
            return at(number, hash);
        }
        Slot &slot = m_slots[index];
        slot.used = true;
        slot.hash = hash;
        if (number.size() <= qsizetype(sizeof(slot.bytes))) {
            slot.size = quint8(number.size());
            std::memcpy(slot.bytes, number.data(), size_t(number.size()));
        } else {
            slot.size = longNumber;
            const LongNumber aside { quint32(m_longNumbers.size()), quint32(number.size()) };
            std::memcpy(slot.bytes, &aside, sizeof(aside));
            m_longNumbers.append(number);
        }
        ++m_count;
        return slot.facts;
    }

private:
    static constexpr quint8 longNumber = 0xFF;
    struct LongNumber
    {
        quint32 offset;
        quint32 size;
    };
    struct Slot
    {
        quint32 hash = 0;
        char bytes[17] = {};
        quint8 size = 0;
        quint8 facts = 0;
        bool used = false;
    };
    static_assert(sizeof(Slot) == 24);

    QByteArrayView bytesOf(const Slot &slot) const
    {
        if (slot.size != longNumber)
            return QByteArrayView(slot.bytes, slot.size);
        LongNumber aside {};
        std::memcpy(&aside, slot.bytes, sizeof(aside));
        return QByteArrayView(m_longNumbers.constData() + aside.offset, aside.size);
    }

    void grow()
    {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        for (const Slot &slot : old) {
            if (!slot.used)
                continue;
            size_t index = slot.hash & (m_slots.size() - 1);
            while (m_slots[index].used)
                index = (index + 1) & (m_slots.size() - 1);
            m_slots[index] = slot;
        }
    }

    std::vector<Slot> m_slots;
    QByteArray m_longNumbers;
    size_t m_count = 0;
    // Numbers come from outside: the process's own seed keeps their hashes unforeseeable.
    size_t m_seed = QHashSeed::globalSeed();
};

// The names an import takes into the caller cache, for numbers the cache lacked: each number's
// first name, from the Address Book (with its id and label) or from the list. They are stored
// after the calls, in the order of their numbers, so that the cache's index grows at one end
// instead of at a new place for every name (a big list's names would otherwise make SQLite
// write and read back the index's pages again and again).
class PendingNames
{
public:
    void addFromList(QByteArrayView number, QByteArrayView name) { add(number, name, -1); }
    void addFromAddressBook(QByteArrayView number, const QStringList &contact)
    {
        add(number, {}, int(m_contacts.size()));
        m_contacts.append(contact);
    }

    // Inserts every name, and stops at a failure that ends the import (fails says which do; one
    // it lets pass leaves that number without a name).
    void store(SqliteStatement &insert, const std::function<bool(const QString &)> &fails)
    {
        std::sort(m_names.begin(), m_names.end(), [](const Name &a, const Name &b) { return a.number() < b.number(); });
        for (const Name &name : std::as_const(m_names)) {
            insert.rewind();
            insert.bindUtf8(1, name.number());
            if (name.nameSize >= 0) {
                insert.bindUtf8(2, QByteArrayView(name.bytes + name.numberSize, name.nameSize));
                insert.bindText(3, QStringView());
                insert.bindText(4, QStringView());
            } else {
                const QStringList &contact = m_contacts.at(-1 - name.nameSize);
                insert.bindText(2, contact.at(1));
                insert.bindText(3, contact.at(0));
                insert.bindText(4, contact.at(2));
            }
            if (!insert.execute() && fails(insert.errorMessage()))
                return;
        }
    }

private:
    struct Name
    {
        const char *bytes; // the number, then the list's name
        int numberSize;
        int nameSize; // below 0: the Address Book's contact -1 - nameSize
        QByteArrayView number() const { return QByteArrayView(bytes, numberSize); }
    };

    void add(QByteArrayView number, QByteArrayView name, int contact)
    {
        // Kept in blocks that never move: a growing array would copy all names at every step.
        const size_t size = size_t(number.size() + name.size());
        if (m_blocks.empty() || m_blockSize - m_blockUsed < size) {
            m_blockSize = std::max(blockBytes, size);
            m_blocks.push_back(std::make_unique_for_overwrite<char[]>(m_blockSize));
            m_blockUsed = 0;
        }
        char *bytes = m_blocks.back().get() + m_blockUsed;
        m_blockUsed += size;
        // (An empty view may have no bytes at all to copy from.)
        if (!number.isEmpty())
            std::memcpy(bytes, number.data(), size_t(number.size()));
        if (!name.isEmpty())
            std::memcpy(bytes + number.size(), name.data(), size_t(name.size()));
        m_names.push_back({ bytes, int(number.size()), contact < 0 ? int(name.size()) : -1 - contact });
    }

    static constexpr size_t blockBytes = 64 * 1024;
    std::vector<Name> m_names;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    size_t m_blockSize = 0;
    size_t m_blockUsed = 0;
    QList<QStringList> m_contacts;
};

// A call line as the store keeps it: its fields, the number completed with the location's trunk
// prefix and area code (valid until the next line is read), and the call time.
struct StoredCallLine
{
    CallListFields fields;
    QByteArrayView number;
    qint64 when = 0;
};

class CallLineReader
{
public:
    CallLineReader(const CallListColumns &columns, QByteArray trunkAndArea)
        : m_columns(columns), m_trunkAndArea(std::move(trunkAndArea))
    { }

    // Skip for a line that is no call (also the router's test number in the first lines);
    // Malformed for one shorter than the header.
    FieldsResult read(QByteArrayView text, qsizetype index, StoredCallLine *call)
    {
        const FieldsResult parsed = parseFields(text, m_columns, &call->fields);
        if (parsed != FieldsResult::Call)
            return parsed;
        if (index < testNumberLines && call->fields.number == testNumber)
            return FieldsResult::Skip;
        call->number = call->fields.number;
        if (!call->number.isEmpty() && !call->number.startsWith('0')) {
            m_completed.resize(m_trunkAndArea.size() + call->number.size());
            std::memcpy(m_completed.data(), m_trunkAndArea.constData(), size_t(m_trunkAndArea.size()));
            std::memcpy(m_completed.data() + m_trunkAndArea.size(), call->number.data(), size_t(call->number.size()));
            call->number = m_completed;
        }
        const std::optional<qint64> when = m_localTime.secsSinceEpoch(call->fields.date);
        if (!when) {
            qCInfo(lcCallImport).noquote() << "Skipped a call line without a valid date:"
                                           << QString::fromUtf8(call->fields.date);
            return FieldsResult::Skip;
        }
        call->when = *when;
        return FieldsResult::Call;
    }

private:
    CallListColumns m_columns;
    QByteArray m_trunkAndArea;
    QByteArray m_completed;
    LocalMinutes m_localTime;
};

// Where a list meets the store. For a download, lines later than the newest known call (to the
// minute) are new; from the first line that is not (the overlap) each is looked up, and a line
// more than a day older than that call ends the reading. Without a newest call every line is new.
// A file may hold calls of any time: each of its lines is looked up, and none ends the reading.
// A line is stored already when the location has a call of that minute and number, or when the
// user deleted such a call (a file's lines are matched only with the rows that were there before
// the import: two calls of one minute in one file are both taken).
class OverlapCheck
{
public:
    enum class Verdict { New, Stored, End };

    // A download's check.
    OverlapCheck(SqliteDatabase &db, qint64 profile, std::optional<qint64> newestStored)
        : m_profile(profile), m_last(newestStored ? std::optional<qint64>(*newestStored / 60 * 60) : std::nullopt)
    {
        if (m_last)
            prepare(db);
    }
    // A file's check, against the rows up to that row id. A location without calls or deleted
    // calls has nothing to match (a first import is not slowed down by looking).
    OverlapCheck(SqliteDatabase &db, qint64 profile, qint64 lastRowBefore)
        : m_profile(profile), m_everyLine(true), m_lastRow(lastRowBefore)
    {
        m_nothingStored = !db.scalar(QStringLiteral("SELECT 1 FROM callinglist WHERE profile = ? LIMIT 1"), { profile })
                               .isValid()
            && !db.scalar(QStringLiteral("SELECT 1 FROM callinglist WHERE profile = -? AND callstate = ? LIMIT 1"),
                      { profile, int(RefreshTimeDeletedCall) })
                    .isValid();
        if (!m_nothingStored)
            prepare(db);
    }

    Verdict check(const StoredCallLine &call)
    {
        if (m_nothingStored)
            return Verdict::New;
        if (!m_everyLine) {
            if (!m_last)
                return Verdict::New;
            if (!m_overlap && call.when <= *m_last)
                m_overlap = true;
            if (!m_overlap)
                return Verdict::New;
            if (call.when < *m_last - overlapSeconds)
                return Verdict::End;
        }
        m_duplicate.reset();
        m_duplicate.bindInt64(1, m_profile);
        m_duplicate.bindInt64(2, m_profile);
        m_duplicate.bindInt64(3, call.when);
        m_duplicate.bindUtf8(4, call.number);
        m_duplicate.bindInt64(5, RefreshTimeDeletedCall);
        m_duplicate.bindInt64(6, m_lastRow);
        return m_duplicate.step() == SqliteStatement::Step::Row ? Verdict::Stored : Verdict::New;
    }

private:
    void prepare(SqliteDatabase &db)
    {
        m_duplicate = db.prepare(
            QStringLiteral("SELECT 1 FROM callinglist WHERE profile IN (?, -?) AND calldate = ? AND phonenumber = ? "
                           "AND (profile > 0 OR callstate = ?) AND rowid <= ? LIMIT 1"));
    }

    qint64 m_profile;
    bool m_everyLine = false;
    bool m_nothingStored = false;
    qint64 m_lastRow = std::numeric_limits<qint64>::max();
    std::optional<qint64> m_last;
    bool m_overlap = false;
    SqliteStatement m_duplicate;
};

// The date of the location's newest call, or of the newest call the user deleted when that is
// later: where the router's list begins to hold what the store knows.
std::optional<qint64> newestKnownCall(SqliteDatabase &db, qint64 profile)
{
    std::optional<qint64> newest;
    SqliteStatement call
        = db.prepare(QStringLiteral("SELECT calldate FROM callinglist WHERE profile = ? ORDER BY calldate DESC LIMIT 1"));
    call.bindAll({ profile });
    if (call.step() == SqliteStatement::Step::Row)
        newest = call.int64At(0);
    SqliteStatement deleted = db.prepare(QStringLiteral(
        "SELECT calldate FROM callinglist WHERE profile = -? AND callstate = ? ORDER BY calldate DESC LIMIT 1"));
    deleted.bindAll({ profile, int(RefreshTimeDeletedCall) });
    if (deleted.step() == SqliteStatement::Step::Row)
        newest = std::max(newest.value_or(std::numeric_limits<qint64>::min()), deleted.int64At(0));
    return newest;
}

CallListBytes::Encoding encodingOf(const QVAction::Download &download)
{
    return download.encoding == RouterExchange::Encoding::Utf8 ? CallListBytes::Encoding::Utf8
                                                               : CallListBytes::Encoding::Latin1;
}

// Calls older than this many days before now go with a download.
qint64 purgeBefore(const QDateTime &now, int days)
{
    return now.toSecsSinceEpoch() - qint64(days) * 86400;
}

bool purgeDue(SqliteDatabase &db, qint64 profile, int days, const QDateTime &now)
{
    return days >= 1
        && db.scalar(QStringLiteral("SELECT 1 FROM callinglist WHERE profile = ? AND calldate < ? LIMIT 1"),
                 { profile, purgeBefore(now, days) })
               .isValid();
}

bool callListRefreshRowExists(SqliteDatabase &db, qint64 profile)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM callinglist WHERE profile = -? AND callstate = 0 LIMIT 1"), { profile })
        .isValid();
}

// Whether the rest of a download holds a call the store lacks, found by reading alone. A line
// that does not fit the header counts as news here: the import proper then refuses the list.
bool bringsNewCalls(CallListBytes &text, CallLineReader &reader, OverlapCheck &overlap)
{
    QByteArrayView lineText;
    while (text.nextLine(&lineText)) {
        StoredCallLine call;
        const FieldsResult parsed = reader.read(lineText, text.lineIndex(), &call);
        if (parsed == FieldsResult::Malformed)
            return true;
        if (parsed == FieldsResult::Skip)
            continue;
        const OverlapCheck::Verdict verdict = overlap.check(call);
        if (verdict != OverlapCheck::Verdict::Stored)
            return verdict == OverlapCheck::Verdict::New;
    }
    return false;
}

} // namespace

void CallListImport::setAddressBookSearch(AddressBookSearch search)
{
    QMutexLocker lock(&addressBookMutex);
    addressBookSearch = std::move(search);
}

std::optional<CallListLine> CallListImport::parseLine(const QString &text)
{
    const QStringList fields = text.split(u';');
    if (fields.size() < 6 || fields.at(0).isEmpty())
        return std::nullopt;
    CallListLine line;
    bool ok = false;
    line.type = fields.at(0).toInt(&ok);
    if (!ok)
        return std::nullopt;
    line.dateText = fields.at(1);
    int i = 2;
    if (fields.size() >= 7) {
        line.hasNameField = true;
        line.name = fields.at(i++);
    }
    line.number = fields.at(i++);
    line.extension = fields.at(i++);
    line.line = fields.at(i++);
    line.duration = fields.at(i);
    return line;
}

QDateTime CallListImport::parseCallDate(const QString &text)
{
    const bool longYear = text.size() == 16;
    const QStringList parts = text.split(u' ');
    if (parts.size() != 2)
        return QDateTime();
    const QStringList date = parts.at(0).split(u'.');
    const QStringList time = parts.at(1).split(u':');
    if (date.size() != 3 || time.size() != 2)
        return QDateTime();
    int day = 0, month = 0, year = 0, hour = 0, minute = 0;
    if (!parseNumber(date.at(0), 2, &day) || !parseNumber(date.at(1), 2, &month)
        || !parseNumber(date.at(2), longYear ? 4 : 2, &year) || !parseNumber(time.at(0), 2, &hour)
        || !parseNumber(time.at(1), 2, &minute))
        return QDateTime();
    if (!longYear)
        year += 2000;
    const QDate d(year, month, day);
    const QTime t(hour, minute);
    if (!d.isValid() || !t.isValid())
        return QDateTime();
    return QDateTime(d, t);
}

int CallListImport::firstCallLine(const QStringList &lines, bool fromRouter)
{
    if (!lines.isEmpty() && lines.first().contains(QLatin1String("sep=")))
        return 2;
    return fromRouter ? 1 : 0;
}

QString CallListImport::badgeText(qint64 newCalls, int missed)
{
    const bool missedBadge = methods::getDefaultsBoolForKey(QStringLiteral("badgeNewAbsentiaCalls")) == 1 && missed >= 1;
    if (methods::getDefaultsBoolForKey(QStringLiteral("badgeNewCalls")) == 1) {
        return missedBadge ? QStringLiteral("%1 | %2").arg(newCalls).arg(missed) : QString::number(newCalls);
    }
    return missedBadge ? QString::number(missed) : QString();
}

namespace {

QMutex g_fetchProblemsLock;
QHash<QString, QString> g_fetchProblems;

void setFetchProblem(const QString &profile, const QString &text)
{
    const QMutexLocker locked(&g_fetchProblemsLock);
    if (text.isEmpty())
        g_fetchProblems.remove(profile);
    else
        g_fetchProblems.insert(profile, text);
}

// Why the login gave no session, when the login itself has told the user already (its alert):
// a changed certificate, a locked or missing keyring, no password, a refused one, logins held
// back, a login answer that could not be read. "" when the login is not the reason.
QString loginProblem(const QVPreferences &location, const QVSessionManager *session, const QString &router)
{
    const auto key = [&]() -> QString {
        if (session && session->certificateChanged())
            return QStringLiteral("callListCertificateChanged");
        if (session && session->certificateUnconfirmed())
            return QStringLiteral("callListCertificateUnconfirmed");
        switch (location.passWordSource()) {
        case QVPreferences::PasswordSource::KeyringRefused:
            return QStringLiteral("callListKeyringRefused");
        case QVPreferences::PasswordSource::KeyringUnavailable:
            return QStringLiteral("callListKeyringMissing");
        default:
            break;
        }
        if (!session)
            return {};
        if (session->sessionResult() == QVSessionBlocked)
            return QStringLiteral("callListLoginBlocked");
        // An answer to the login that could not be read checked no password: never "refused".
        if (session->loginAnswerUnreadable())
            return QStringLiteral("callListLoginUnreadable");
        if (session->sessionResult() == QVSessionRefused || session->isPasswordRefused(location))
            return location.passWord().isEmpty() ? QStringLiteral("callListNoPassword")
                                                 : QStringLiteral("callListPasswordRefused");
        return {};
    }();
    return key.isEmpty() ? QString() : tr_(key).arg(router);
}

// A fetch from the router that brought no list says so, whoever started it: the router did not
// answer at all, or answered with something else than a call list. The caller list's status line
// reads it from lastFetchProblem when the import's "RELOADCALLINGLIST" arrives.
void reportListNotFetched(const std::shared_ptr<QVPreferences> &location, const QString &profile, bool networkFailed)
{
    const auto session = location->sessionManager();
    const QString router = location->locationName().isEmpty() ? location->hostName() : location->locationName();
    // The login's own message said what went wrong, once: the status line says the same, and no
    // second notice claims that the router answered with something else or not at all.
    if (const QString problem = loginProblem(*location, session.get(), router); !problem.isEmpty()) {
        setFetchProblem(profile, problem);
        return;
    }
    const bool silent = networkFailed || (session && session->sessionResult() == QVSessionNetworkError);
    if (silent) {
        // Said once per outage, not at every Refresh or download that finds it still away; the
        // status line says it for as long as the outage lasts, and no longer.
        setFetchProblem(profile, QString());
        RouterOutage::routerSilent(profile, router);
        return;
    }
    const QString body = tr_(QStringLiteral("callListNoList")).arg(router);
    setFetchProblem(profile, body);
    runOnMainThread([body] {
        UserNotificationCenter &notifications = UserNotificationCenter::defaultCenter();
        if (!notifications.isAvailable())
            return;
        UserNotification notice;
        notice.title = tr_(QStringLiteral("callListNotFetched"));
        notice.informativeText = body;
        notifications.deliverNotification(notice);
    });
}

} // namespace

QString CallListImport::lastFetchProblem(const QString &profile)
{
    const QMutexLocker locked(&g_fetchProblemsLock);
    return g_fetchProblems.value(profile);
}

int CallListImport::getCSVListFromHost(QVCallinglist &store, const QString &path, const QString &profile)
{
    if (!store.addUpdatingProfile(profile)) {
        qCInfo(lcCallImport).noquote() << QStringLiteral("updateInProgress for %1").arg(profile);
        return -2;
    }
    qCInfo(lcCallImport).noquote() << QStringLiteral("updating ... %1").arg(profile);

    const bool fromRouter = path.isEmpty();
    const std::shared_ptr<QVPreferences> location = QVCallinglist::prefsForProfile(profile);
    const qint64 p = QVCallinglist::profileNumber(profile);
    SqliteDatabase db = store.openDatabase();

    // The newest stored call: where the router's list starts to overlap the store.
    QString marker;
    std::optional<qint64> newestStored;
    if (fromRouter) {
        newestStored = newestKnownCall(db, p);
        if (newestStored)
            marker = QDateTime::fromSecsSinceEpoch(*newestStored).toString(QStringLiteral("dd.MM.yy HH:mm"));
    }

    std::unique_ptr<QVAction> action;
    QFile file;
    CallListBytes text;
    QVAction::Download download;
    // The current list page is the only one written in UTF-8; the older named file is ISO-8859-1.
    bool fromListPage = false;
    bool downloadFailedOnNetwork = false;
    if (fromRouter) {
        if (location) {
            // Number and port are empty texts, not missing ones: a missing port means extension 50,
            // and older routers would then be asked for a page named "50" instead of the list.
            const QString none = QStringLiteral("");
            // The refresh is one request of the user: a login that fails is tried once in it.
            const QVSessionManager::OneUserRequest oneRequest;
            action = std::make_unique<QVAction>();
            action->dialWithAction(QStringLiteral("refreshFoncalls"), none, none, location);
            action->setCancelOnString(QStringLiteral(";%1;").arg(marker));
            // The answer as it came: UTF-8 from the list page, ISO-8859-1 from the older named file.
            download = action->downloadWithAction(QStringLiteral("csv"), none, none, location);
            fromListPage = download.encoding == RouterExchange::Encoding::Utf8;
            // A session still valid does not say that the router went away since.
            downloadFailedOnNetwork = download.bytes == RouterAnswerMarkers::networkError().toUtf8();
            text = CallListBytes(download.bytes, encodingOf(download));
        }
    } else {
        file.setFileName(path);
        if (file.open(QIODevice::ReadOnly))
            text = CallListBytes(&file);
        else
            qCWarning(lcCallImport).noquote() << "Cannot read call list" << path << file.errorString();
    }
    // A download cut short at the marker may end inside a line; that piece is no call.
    if (fromRouter && !marker.isEmpty())
        text.dropUnfinishedLastLine();

    const QStringList prefixis = location ? location->prefixis() : QStringList();
    // The router's answer was no list; a location without prefixes is the settings' matter.
    auto notAList = [&](const char *why, bool fromTheAnswer = true) {
        qCInfo(lcCallImport).noquote() << QStringLiteral("call list of profile %1 not imported:").arg(profile) << why;
        if (action)
            action->finish();
        if (fromRouter && location && fromTheAnswer)
            reportListNotFetched(location, profile, downloadFailedOnNetwork);
        NotificationCenter::defaultCenter().post(QStringLiteral("RELOADCALLINGLIST"), &store);
        store.removeUpdatingProfile(profile);
        return -1;
    };
    // Only a list that says what it is counts: an HTML page (the login page of either kind, an
    // error page) or a cut answer is no list, and must not be taken as an empty one.
    const std::optional<CallListColumns> columns = text.readHeader(fromRouter);
    if (prefixis.size() <= 3)
        return notAList("the location has no dialing prefixes (\"Prefixis\")", false);
    if (!columns)
        return notAList("the answer is no call list (nothing came back, or a login or error page)");

    const QByteArray trunkAndArea = (prefixis.at(2) + prefixis.at(3)).toUtf8();
    const int purgeDays = fromRouter ? methods::getDefaultsNumberForKey(QStringLiteral("ListDeleteInterval")) : -1;
    // A download that brings no call the store lacks, and leaves nothing to purge, changes
    // nothing: the store is left unwritten (no transaction, no sync to disk). The time of this
    // import is kept by the store until a later import writes it with its own.
    if (fromRouter && newestStored && !purgeDue(db, p, purgeDays, Clock::current().now())
        && callListRefreshRowExists(db, p)) {
        CallListBytes again(download.bytes, encodingOf(download));
        again.dropUnfinishedLastLine();
        again.readHeader(fromRouter);
        CallLineReader reader(*columns, trunkAndArea);
        OverlapCheck overlap(db, p, newestStored);
        if (!bringsNewCalls(again, reader, overlap)) {
            db = SqliteDatabase();
            store.keepCallingListRefreshDateForProfile(profile, Clock::current().now());
            // The router answered with its list: whatever the status line said before is over.
            setFetchProblem(profile, QString());
            RouterOutage::routerAnswered(profile);
            NotificationCenter::defaultCenter().post(QStringLiteral("RELOADCALLINGLIST"), &store);
            store.removeUpdatingProfile(profile);
            action->finish();
            return 0;
        }
    }
    const AddressBookSearch searchAddressBook = currentAddressBookSearch();
    int inserted = 0;
    int missed = 0;
    bool newIncoming = false;
    bool malformed = false;
    int purged = 0;
    // Why the store could not take the list (a full disk, a damaged file); empty while it can.
    QString storeError;
    // A failed statement that leaves the transaction ended, or that the file itself caused, ends
    // the import: what follows would be stored piecemeal, outside the transaction.
    const auto storeFailed = [&db, &storeError](const QString &why) {
        if (!db.inTransaction() || SqliteDatabase::isStorageFailure(db.errorCode())) {
            storeError = why;
            return true;
        }
        return false;
    };
    {
        // One exclusive transaction: an import stored whole or not at all, and no other writer
        // between the duplicate check and the insert.
        SqliteTransaction transaction(db);
        if (!transaction.isActive()) {
            qCWarning(lcCallImport).noquote() << "Import transaction not started" << transaction.errorMessage();
            storeError = transaction.errorMessage();
        }

        const QDateTime now = Clock::current().now();
        const QVariant stored
            = db.scalar(QStringLiteral("SELECT calldate FROM callinglist WHERE profile = -? AND callstate = 0 ORDER BY "
                                       "calldate DESC LIMIT 1"),
                { p });
        if (stored.isValid()) {
            if (fromRouter)
                db.execute(QStringLiteral("UPDATE callinglist SET calldate = ? WHERE profile = -? AND callstate = 0"),
                    { now, p });
        } else {
            db.execute(QStringLiteral("INSERT INTO callinglist (profile, callstate, calldate, phonenumber, extension, "
                                      "line, duration) VALUES (-?, 0, ?, '', '', '', '')"),
                { p, now });
        }

        // Read again under the lock, so that an import elsewhere since the download counts too.
        std::optional<qint64> newestLocked;
        if (fromRouter)
            newestLocked = newestKnownCall(db, p);

        // Every statement of the loop is prepared once for the whole list.
        OverlapCheck overlap = fromRouter
            ? OverlapCheck(db, p, newestLocked)
            : OverlapCheck(db, p, db.scalar(QStringLiteral("SELECT max(rowid) FROM callinglist")).toLongLong());
        CallLineReader reader(*columns, trunkAndArea);
        SqliteStatement insert
            = db.prepare(QStringLiteral("INSERT INTO callinglist (profile, callstate, calldate, phonenumber, extension, "
                                        "line, duration) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        SqliteStatement cached = db.prepare(QStringLiteral("SELECT 1 FROM caller WHERE phonenumber = ? LIMIT 1"));
        // The names are stored after the calls, so the cache holds during the loop what it held
        // before: when it was empty, no number needs to be asked of it.
        const bool cacheEmpty = !db.scalar(QStringLiteral("SELECT max(rowid) FROM caller")).isValid();
        PendingNames names;

        // What the cache and the Address Book answered for each number so far, so that each is
        // asked once per number: one look-up in this table per line, without a copy of the number.
        NumberFacts known;
        using enum NumberFacts::Fact;
        // Current firmware writes outgoing calls as type 4 and rejected or blocked ones as 3;
        // older firmware has no 4 and uses 3 for outgoing. A location whose router was seen to
        // write a 4, or whose list came from the current list page, is remembered as one that
        // does, so that a later download of only a new rejected call reads it right. Otherwise
        // the 3s are stored as outgoing and turned into rejected calls once a 4 turns up.
        const bool knownToWriteType4
            = db.scalar(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = -? AND callstate = ?"),
                    { p, int(RefreshTimeOutgoingAsType4) })
                  .toLongLong()
            > 0;
        bool listHasType4 = knownToWriteType4 || fromListPage;
        QList<qint64> typeThreeRows;
        QByteArrayView lineText;
        while (storeError.isEmpty() && text.nextLine(&lineText)) {
            StoredCallLine line;
            const FieldsResult parsed = reader.read(lineText, text.lineIndex(), &line);
            if (parsed == FieldsResult::Malformed) {
                malformed = true;
                break;
            }
            if (parsed == FieldsResult::Skip)
                continue;
            const OverlapCheck::Verdict verdict = overlap.check(line);
            if (verdict == OverlapCheck::Verdict::End)
                break;
            if (verdict == OverlapCheck::Verdict::Stored)
                continue;
            const CallListFields &call = line.fields;
            const QByteArrayView number = line.number;
            const qint64 when = line.when;

            // Its slot arrives while the call is stored.
            const quint32 numberHash = known.prefetch(number);
            if (call.type == 4)
                listHasType4 = true;
            const int state = call.type == 4 ? int(CallStateOutgoing)
                : call.type == 3 && listHasType4 ? int(CallStateRejected)
                                                  : call.type;
            insert.rewind();
            insert.bindInt64(1, p);
            insert.bindInt64(2, state);
            insert.bindInt64(3, when);
            insert.bindUtf8(4, number);
            insert.bindUtf8(5, call.extension);
            insert.bindUtf8(6, call.line);
            insert.bindUtf8(7, call.duration);
            if (!insert.execute()) {
                qCWarning(lcCallImport).noquote() << "Insert failed:" << insert.errorMessage();
                if (storeFailed(insert.errorMessage()))
                    break;
                continue;
            }
            if (call.type == 3 && !listHasType4)
                typeThreeRows.append(db.lastInsertRowId());

            // The number's name for the cache, when it lacks one: the Address Book's contact
            // [id, name, label], or else the list's name.
            QStringList contact;
            bool nameFromList = false;
            quint8 &facts = known.at(number, numberHash);
            if (!(facts & InCache)) {
                if (!(facts & NotInCache)) {
                    if (cacheEmpty) {
                        facts |= NotInCache;
                    } else {
                        cached.reset();
                        cached.bindUtf8(1, number);
                        facts |= cached.step() == SqliteStatement::Step::Row ? InCache : NotInCache;
                    }
                }
                if (facts & NotInCache) {
                    if (!number.isEmpty() && !(facts & NotInAddressBook)) {
                        contact
                            = searchAddressBook ? searchAddressBook(QString::fromUtf8(number), prefixis) : QStringList();
                        if (contact.size() < 3 || contact.at(1).isEmpty()) {
                            contact.clear();
                            facts |= NotInAddressBook;
                        }
                    }
                    nameFromList = contact.isEmpty() && !call.name.isEmpty();
                }
            }
            // The cache has no row for the number (asked above, under this transaction's lock):
            // its name joins the others that go in after the calls.
            if (!contact.isEmpty()) {
                names.addFromAddressBook(number, contact);
                facts = InCache;
            } else if (nameFromList) {
                names.addFromList(number, call.name);
                facts = InCache;
            }
            ++inserted;
            if (state == CallStateMissed)
                ++missed;
            if (call.type == CallStateIncoming)
                newIncoming = true;
        }

        if (!malformed && storeError.isEmpty()) {
            SqliteStatement cacheName = db.prepare(
                QStringLiteral("INSERT INTO caller (phonenumber, name, abid, label) VALUES (?, ?, ?, ?)"));
            names.store(cacheName, storeFailed);
        }
        if (!malformed && listHasType4 && !typeThreeRows.isEmpty()) {
            SqliteStatement rejected
                = db.prepare(QStringLiteral("UPDATE callinglist SET callstate = ? WHERE rowid = ?"));
            for (const qint64 row : std::as_const(typeThreeRows)) {
                rejected.reset();
                rejected.bindInt64(1, CallStateRejected);
                rejected.bindInt64(2, row);
                if (!rejected.execute())
                    qCWarning(lcCallImport).noquote() << "Rejected call not marked:" << rejected.errorMessage();
            }
        }
        if (storeError.isEmpty() && !db.inTransaction())
            storeError = db.errorMessage();
        // Only the router's own list tells how it numbers calls; a file may come from anywhere.
        if (!malformed && storeError.isEmpty() && fromRouter && listHasType4 && !knownToWriteType4)
            db.execute(QStringLiteral("INSERT INTO callinglist (profile, callstate, calldate, phonenumber, extension, "
                                      "line, duration) VALUES (-?, ?, ?, '', '', '', '')"),
                { p, int(RefreshTimeOutgoingAsType4), now });
        if (malformed || !storeError.isEmpty()) {
            // A line shorter than its header: the text is no call list after all. Nothing of it
            // is kept, and the import does not count as done. The same when the store failed.
            transaction.rollback();
        } else {
            if (purgeDays >= 1) {
                db.execute(QStringLiteral("DELETE FROM callinglist WHERE profile = ? AND calldate < ?"),
                    { p, purgeBefore(now, purgeDays) });
                purged = db.changes();
            }
            if (!transaction.commit())
                storeError = transaction.errorMessage();
        }
    }
    db = SqliteDatabase();
    if (malformed) {
        return notAList("a line has fewer fields than the header");
    }
    if (!storeError.isEmpty()) {
        // Nothing of the list was kept: the user is told why, in the caller list's status line
        // and once in a notification, and the next import fetches the same calls again.
        qCWarning(lcCallImport).noquote() << "Import not stored:" << storeError;
        // The status line gets the short form; the notification says where and what happens next.
        setFetchProblem(profile, tr_(QStringLiteral("storeNotWrittenShort")).arg(storeError));
        DataProblems::report(store.databasePath(), tr_(QStringLiteral("storeNotWrittenTitle")),
            tr_(QStringLiteral("storeNotWrittenText")).arg(store.databasePath(), storeError));
        if (action)
            action->finish();
        NotificationCenter::defaultCenter().post(QStringLiteral("RELOADCALLINGLIST"), &store);
        store.removeUpdatingProfile(profile);
        return storeFailure;
    }
    DataProblems::clear(store.databasePath());

    const auto current = QVPreferencesManager::sharedManager().currentPreferences();
    // Without a new call the counters stay as they are.
    if (current && inserted >= 1)
        store.refreshCallsCounterForProfile(current->activeProfile());

    NotificationCenter &center = NotificationCenter::defaultCenter();
    if (newIncoming)
        center.post(QStringLiteral("RELOADABFAXLIST"), &store);
    if (fromRouter) {
        setFetchProblem(profile, QString());
        RouterOutage::routerAnswered(profile);
    }
    center.post(QStringLiteral("RELOADCALLINGLIST"), &store);
    // The latest calls change only with the calls.
    if (inserted >= 1 || purged >= 1)
        center.post(QStringLiteral("REFRESHLATESTCALLSMENU"));
    store.removeUpdatingProfile(profile);

    if (inserted >= 1 && current && methods::getDefaultsBoolForKey(QStringLiteral("iPhoneExportState")) == 1)
        CallListExport::exportiPhoneCallerlistForProfile(store, current->activeProfile());

    if (inserted >= 1 && fromRouter) {
        const std::optional<CallsCounterArray> counters = store.callsCounter();
        const QString badge = badgeText(counters ? counters->at(CallsCounterArray::NewCalls) : 0, missed);
        QVStatusMenu::sharedInstance().setStatusItemTitle(badge);
        runOnMainThread([badge] { methods::updateDockIcon(badge); }, false);
    }
    if (action)
        action->finish();
    return inserted;
}

int CallListImport::loadCSVListData(const QString &path)
{
    QVCallinglist *store = QVCallinglist::sharedInstance();
    const auto current = QVPreferencesManager::sharedManager().currentPreferences();
    if (!store || !current)
        return -1;
    return getCSVListFromHost(*store, path, current->activeProfile());
}

void CallListImport::loadCSVListDatainBackground(const QString &path)
{
    // Part of the request of the user it was started in (a start): a login that failed there
    // is not tried again by the download.
    QThreadPool::globalInstance()->start(QVSessionManager::OneUserRequest::carried([path] { loadCSVListData(path); }));
}

} // namespace quorvel
