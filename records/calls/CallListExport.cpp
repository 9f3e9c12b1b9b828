/*
 * Takes calls out of the SQLite call store in two forms. The first is a CSV text of one list, for
 * a spreadsheet. The second is a pair of JavaScript data files for the user's web application.
 * Both read the store through one SELECT, which joins each call with its cached caller name, and
 * each appends its own conditions: list filter, hidden lines and order. The data files are written
 * as UTF-16LE with a byte-order mark, replaced whole into the folder set in the defaults, under a
 * mutex. After each write, the optional export script runs in the background.
 */
#include "CallListExport.h"

#include "AtomicFile.h"
#include "CallDateFormatter.h"
#include "Clock.h"
#include "DataProblems.h"
#include "QVCallinglist.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "SqlFragment.h"
#include "SqliteDatabase.h"
#include "methods.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QLoggingCategory>
#include <QMutex>
#include <QStringEncoder>
#include <QThreadPool>

namespace quorvel {

Q_LOGGING_CATEGORY(lcCallExport, "quorvel.callexport")

namespace {

// The LEFT JOIN with COALESCE keeps calls that have no caller row, giving them empty name, abid
// and label. The profile is the first bound value, and the SqlFragment appends further "AND"
// conditions after it.
const QString exportSelect
    = QStringLiteral("SELECT callinglist.rowid, callinglist.*, COALESCE( caller.name,  '' ) AS name, "
                     "COALESCE( caller.abid,  '' ) AS abid, COALESCE( caller.label,  '' ) AS label FROM callinglist "
                     "LEFT JOIN caller ON callinglist.phonenumber = caller.phonenumber WHERE callinglist.profile = ? ");

// An import and the export sheet may both write the data files.
QMutex webAppFilesMutex;

QString dateFormatForProfile(const QString &profile)
{
    const auto prefs = QVCallinglist::prefsForProfile(profile);
    const QString format = prefs ? prefs->dateFormatString() : QString();
    // Uses the profile's own row format, or the fixed default when it has none. Every "Y" becomes
    // "y" so that late-December calls keep their calendar year.
    return CallDateFormatter::withCalendarYear(format.isEmpty() ? QStringLiteral("dd.MM.yyyy HH:mm") : format);
}

QString expandedFolder(const QString &folder)
{
    // Only "~" and "~/…" are expanded to the home folder; any other path, including "~name", is
    // used as it stands.
    if (folder == QLatin1String("~"))
        return QDir::homePath();
    if (folder.startsWith(QLatin1String("~/")))
        return QDir::homePath() + folder.mid(1);
    return folder;
}

// Writes the text as UTF-16 (little-endian) with a byte-order mark, replacing the file.
bool writeWebAppFile(const QString &name, const QString &text)
{
    const QString folder = methods::getDefaultsStringForKey(QStringLiteral("iPhoneExportPath"));
    // No folder set, or one that does not exist, means nothing is written and the result is false.
    if (folder.isEmpty() || !methods::folderExists(folder))
        return false;
    // The encoding happens before the lock, so the mutex covers only the file replacement.
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray bytes = encoder.encode(text);
    QMutexLocker lock(&webAppFilesMutex);
    // The web application may read the file at any moment: it is replaced whole.
    const QString path = QDir(expandedFolder(folder)).filePath(name);
    if (const Result<void> written = AtomicFile::write(path, bytes, AtomicFile::Access::Public); !written) {
        qCWarning(lcCallExport).noquote() << "Cannot write" << path << written.message();
        // A failed write is logged and also reported as a data problem for that path. A later
        // success clears that problem.
        DataProblems::reportWriteFailure(path, written.message());
        return false;
    }
    DataProblems::clear(path);
    return true;
}

void runExportScript()
{
    const QString script = methods::getDefaultsStringForKey(QStringLiteral("iPhoneExportScript"));
    // The script runs whenever one is set, whether or not the file was written.
    if (!script.isEmpty())
        methods::threadExecuteScriptInBackground(script);
}

} // namespace

QString CallListExport::javaScriptString(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'<':
            out += QLatin1String("\\u003c");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x2028 || c.unicode() == 0x2029)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

QString CallListExport::callStateText(qint64 state)
{
    switch (state) {
    case CallStateIncoming:
        return methods::localizedStringForKey(QStringLiteral("CallinPhoneList"));
    case CallStateMissed:
        return methods::localizedStringForKey(QStringLiteral("CallinfailedPhoneList"));
    case CallStateOutgoing:
        return methods::localizedStringForKey(QStringLiteral("CalloutPhoneList"));
    case CallStateRejected:
        return methods::localizedStringForKey(QStringLiteral("smart_rejected_call"));
    default:
        // A state outside the four known ones is written as its number.
        return QString::number(state);
    }
}

QString CallListExport::exportCallsFromListForProfile(QVCallinglist &store, const QString &profile, int filter,
    const QStringList &fields, const QString &delimiter, const QString &enclosure)
{
    const qint64 p = QVCallinglist::profileNumber(profile);
    SqlFragment query(exportSelect, { p });
    // Codes 1 to 3 are bound directly as the callstate value. ExportAll (0) and the separator (4)
    // add no condition, so they give every call of the profile.
    if (filter >= ExportIncoming && filter <= ExportOutgoing) {
        query.append(QStringLiteral(" AND callinglist.callstate = ? "), { filter });
    } else if (filter == ExportNewCalls) {
        // A store with no saved date for new calls sets one first, so the bound date is never 0 on
        // the first export.
        if (store.lastSavedDateForNewCalls() == 0)
            store.setLastDateForNewCallsForProfile(profile);
        query.append(QStringLiteral(" AND calldate > ?"), { store.lastSavedDateForNewCalls() });
    } else if (filter >= ExportFirstSmartList) {
        // Smart lists are counted from code 6: filter 8 selects the profile's smart list 2. An
        // invalid list adds no condition.
        const SmartListRow list = store.getSmartListForProfile(profile, filter - ExportFirstSmartList);
        if (list.isValid())
            query.append(store.getConditionSearchStringForID(list.rowId));
    }
    query.append(store.hiddenLinesConditionForProfile(profile));
    query.append(QStringLiteral(" ORDER BY callinglist.calldate ASC"));

    enum Field { Date, Name, Number, Extension, Line, Duration, Label, CallState, None };
    static const char *const keys[]
        = { "title_date", "title_name", "title_number", "title_extension", "title_line", "title_duration",
              "title_label", "title_callstate" };
    QList<Field> chosen;
    for (const QString &title : fields) {
        Field field = None;
        // Each title is compared with every localized field title. A title without a match stays
        // in place as None, so chosen keeps the same positions as fields.
        for (int k = 0; k < None; ++k) {
            if (title == methods::localizedStringForKey(QString::fromLatin1(keys[k]))) {
                field = Field(k);
                break;
            }
        }
        chosen.append(field);
    }

    const QLocale locale;
    const QString dateFormat = dateFormatForProfile(profile);
    SqliteDatabase db = store.openDatabase();
    SqliteStatement select = db.prepare(query.sql);
    select.bindAll(query.values);
    // A spreadsheet reads the first line as the columns' titles, and the delimiter only between
    // fields (one after the last would make an empty column).
    QString text;
    // Each field ends with the delimiter, so a finished line has its last delimiter chopped off
    // before the line break. Example: with delimiter ";" and no enclosure, "a;b;" becomes "a;b\n".
    const auto endLine = [&text, &delimiter](bool any) {
        if (any)
            text.chop(delimiter.size());
        text += u'\n';
    };
    bool anyField = false;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (chosen.at(i) != None) {
            text += csvField(fields.at(i), enclosure, delimiter);
            anyField = true;
        }
    }
    // Without a single recognized title the result is empty, and no row is read.
    if (!anyField)
        return QString();
    endLine(true);
    while (select.step() == SqliteStatement::Step::Row) {
        for (const Field field : chosen) {
            QString value;
            switch (field) {
            case Date:
                // calldate holds seconds since the epoch. It is shown in local time with the
                // profile's format and the application's locale.
                value = locale.toString(QDateTime::fromSecsSinceEpoch(select.int64("calldate")), dateFormat);
                break;
            case Name:
                value = select.text("name");
                break;
            case Number:
                value = select.text("phonenumber");
                break;
            case Extension:
                value = select.text("extension");
                break;
            case Line:
                value = select.text("line");
                break;
            case Duration:
                value = select.text("duration");
                break;
            case Label:
                value = select.text("label");
                break;
            case CallState:
                value = callStateText(select.int64("callstate"));
                break;
            case None:
                // The continue belongs to the inner field loop: an unknown title writes neither a
                // value nor a delimiter.
                continue;
            }
            text += csvField(value, enclosure, delimiter);
        }
        // Every row writes at least one field, because anyField was true, so the chop in endLine
        // always removes a delimiter.
        endLine(true);
    }
    return text;
}

QString CallListExport::csvField(QString value, const QString &enclosure, const QString &delimiter)
{
    if (!enclosure.isEmpty()) {
        // With enclosure "\"", the value a"b becomes "a""b" followed by the delimiter.
        value.replace(enclosure, enclosure + enclosure);
    } else {
        // CRLF is replaced first, so one line break gives one blank rather than two.
        value.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        value.replace(QLatin1Char('\n'), QLatin1Char(' '));
        value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    }
    return enclosure + value + enclosure + delimiter;
}

QString CallListExport::callsScript(QVCallinglist &store, const QString &profile)
{
    const qint64 p = QVCallinglist::profileNumber(profile);
    SqlFragment query(exportSelect, { p });
    query.append(store.hiddenLinesConditionForProfile(profile));
    // Only the latest 50 calls, newest first, go into data.js.
    query.append(QStringLiteral(" ORDER BY callinglist.calldate DESC LIMIT 50"));

    const QLocale locale;
    const QString dateFormat = dateFormatForProfile(profile);
    // lists[0] to lists[3] hold incoming, outgoing, missed and all calls, in that order, as the
    // calldata indexes of the output.
    QString lists[4];
    SqliteDatabase db = store.openDatabase();
    SqliteStatement select = db.prepare(query.sql);
    select.bindAll(query.values);
    while (select.step() == SqliteStatement::Step::Row) {
        const int state = int(select.int64("callstate"));
        const QString entry
            = QStringLiteral("{ date:%1, name:%2, number:%3, extension:%4, line:%5, duration:%6, state:%7}")
                  .arg(javaScriptString(
                           locale.toString(QDateTime::fromSecsSinceEpoch(select.int64("calldate")), dateFormat)),
                      javaScriptString(select.text("name")), javaScriptString(select.text("phonenumber")),
                      javaScriptString(select.text("extension")), javaScriptString(select.text("line")),
                      javaScriptString(select.text("duration")), javaScriptString(QString::number(state)));
        const auto add = [&entry](QString &list) {
            // Every entry is longer than two characters, so this is true exactly when the list
            // already has one; the first entry gets no separator.
            if (list.size() >= 2)
                list += QLatin1String(", ");
            list += entry;
        };
        if (state == CallStateIncoming)
            add(lists[0]);
        else if (state == CallStateOutgoing)
            add(lists[1]);
        else if (state == CallStateMissed)
            add(lists[2]);
        // Every call, including rejected calls and unknown states, also goes into lists[3]; those
        // other states appear only there.
        add(lists[3]);
    }

    // refreshData is the current time in the profile's format. Each calldata[i] is first set to an
    // object and then to the array of entries, with a newline between the four statements but none
    // after the last.
    QString text = QStringLiteral("var refreshData = %1;\nvar calldata = new Array();\n")
                       .arg(javaScriptString(locale.toString(Clock::current().now(), dateFormat)));
    for (int i = 0; i < 4; ++i) {
        text += QStringLiteral("calldata[%1] = new Object();\ncalldata[%1] = [%2];").arg(i).arg(lists[i]);
        if (i < 3)
            text += u'\n';
    }
    return text;
}

bool CallListExport::exportiPhoneCallerlistForProfile(QVCallinglist &store, const QString &profile)
{
    const bool written = writeWebAppFile(QStringLiteral("data.js"), callsScript(store, profile));
    // The script runs even when the file could not be written; the return value reports only the
    // write.
    runExportScript();
    return written;
}

void CallListExport::exportiPhoneCallerlist()
{
    // Runs on Qt's global thread pool. Without a shared store or current preferences, nothing is
    // exported.
    QThreadPool::globalInstance()->start([] {
        QVCallinglist *store = QVCallinglist::sharedInstance();
        const auto current = QVPreferencesManager::sharedManager().currentPreferences();
        if (store && current)
            exportiPhoneCallerlistForProfile(*store, current->activeProfile());
    });
}

QString CallListExport::currentCallsScript(const QList<QStringList> &currentCalls)
{
    QString entries;
    for (const QStringList &call : currentCalls) {
        if (!entries.isEmpty())
            entries += QLatin1String(", ");
        // Positions 1 to 5 of each call are read with value(), so a shorter list gives empty
        // strings instead of failing.
        entries += QStringLiteral("{ date: %1, name:%2, number:%3, extension:%4, line:%5}")
                       .arg(javaScriptString(call.value(1)), javaScriptString(call.value(2)),
                           javaScriptString(call.value(3)), javaScriptString(call.value(4)),
                           javaScriptString(call.value(5)));
    }
    return QStringLiteral("var currentdata = new Array();\ncurrentdata = [%1];").arg(entries);
}

void CallListExport::exportCurrentCallsForiPhone(const QList<QStringList> &currentCalls)
{
    // Only an explicit value of 1 for "iPhoneExportState" writes the file.
    if (methods::getDefaultsBoolForKey(QStringLiteral("iPhoneExportState")) != 1)
        return;
    // The write's result is not used; the script runs either way.
    writeWebAppFile(QStringLiteral("currentdata.js"), currentCallsScript(currentCalls));
    runExportScript();
}

} // namespace quorvel
