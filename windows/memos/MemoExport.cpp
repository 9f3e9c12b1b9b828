/*
 * Turns memo detail rows into export text: CSV lines whose columns are picked by localized field
 * labels, and one HTML page with a table per memo for printing. A label is mapped to a field by
 * its position in exportTokens(). The field's value is then read from the row and passed through
 * CallListExport::csvField for CSV, or HTML escaping for print. nameText, numberText and
 * defaultDateDescription are also used for the memo window's detail fields, so the export and the
 * window show the same texts.
 */
#include "MemoExport.h"

#include "CallListExport.h"
#include "LocalizedStrings.h"
#include "methods.h"

namespace quorvel::MemoExport {

namespace {

enum class Field { Name, Number, Date, Subject, Note, None };

Field fieldForToken(const QString &token)
{
    const QStringList tokens = exportTokens();
    const qsizetype index = tokens.indexOf(token);
    // The first five enum values follow the order of exportTokens(), so index 2 (the date label)
    // becomes Field::Date. A label not in the list gives -1 and so Field::None.
    return index < 0 ? Field::None : Field(index);
}

QString valueOf(const MemoDetailRow &memo, Field field)
{
    switch (field) {
    case Field::Name:
        return nameText(memo);
    case Field::Number:
        return numberText(memo.phoneNumber, memo.label);
    case Field::Date:
        return defaultDateDescription(memo.callDate);
    case Field::Subject:
        return memo.subject;
    case Field::Note:
        return memo.body;
    case Field::None:
        break;
    }
    return {};
}

QString html(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

QStringList exportTokens()
{
    return { tr_(QStringLiteral("title_name")), tr_(QStringLiteral("title_number")), tr_(QStringLiteral("title_date")),
        tr_(QStringLiteral("subject")), tr_(QStringLiteral("note")) };
}

QString defaultDateDescription(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    const QDateTime local = date.toLocalTime();
    const int offset = local.offsetFromUtc();
    // Example: an offset of 7200 s gives 120 minutes, which prints as "+0200". An offset of -12600
    // s gives 210 minutes, that is 3 hours and 30 minutes, which prints as "-0330". UTC gives
    // "+0000".
    const int minutes = qAbs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        + QStringLiteral("%1%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString nameText(const MemoDetailRow &memo)
{
    return memo.name.isEmpty() ? tr_(QStringLiteral("unknowncaller")) : memo.name;
}

QString numberText(const QString &number, const QString &label)
{
    if (label.isEmpty())
        return number;
    // The label is a translation key, and its translation is trimmed: number "123" with a label
    // gives "123 (translated label)".
    return number + QStringLiteral(" (") + methods::trimString(tr_(label)) + QLatin1Char(')');
}

QString csvText(const QList<MemoDetailRow> &memos, const QStringList &tokens, const QString &delimiter,
    const QString &enclosure)
{
    QList<Field> fields;
    // Fields are resolved once for all memos. A memo line still ends with a newline when no field
    // is chosen, so an empty token list gives one empty line per memo.
    for (const QString &token : tokens)
        fields << fieldForToken(token);
    QString text;
    for (const MemoDetailRow &memo : memos) {
        for (const Field field : fields) {
            if (field != Field::None)
                text += CallListExport::csvField(valueOf(memo, field), enclosure, delimiter);
        }
        text += u'\n';
    }
    return text;
}

QString printHTML(const QList<MemoDetailRow> &memos)
{
    static const QString table = QStringLiteral(
        "<table border=\"0\"><tbody><tr><th style=\"text-align:right;\">%1:</th><td>%2<td></tr><tr><th "
        "style=\"text-align:right;\">%3:</th><td>%4<td></tr><th style=\"text-align:right;\">%5:</th><td>%6<td></tr><th "
        "style=\"text-align:right;\">%7:</th><td>%8<td></tr><th>&nbsp;</th><td>%9<td></tr></tbody></table>");
    QStringList tables;
    for (const MemoDetailRow &memo : memos) {
        // Escaped first, so that only the line breaks become markup.
        const QString body = html(memo.body).replace(QLatin1Char('\n'), QStringLiteral("<br />"));
        // The ninth argument is the body, already escaped and carrying <br /> markup, so it is not
        // escaped again.
        tables << table.arg(html(tr_(QStringLiteral("title_name"))), html(nameText(memo)),
            html(tr_(QStringLiteral("title_number"))), html(numberText(memo.phoneNumber, memo.label)),
            html(tr_(QStringLiteral("title_date"))), html(defaultDateDescription(memo.callDate)),
            html(tr_(QStringLiteral("subject"))), html(memo.subject), body);
    }
    // The tables are joined by a horizontal rule; an empty memo list gives an empty body.
    return QStringLiteral("<html><head></head><body>")
        + tables.join(QStringLiteral("<p><hr noshade size=\"1\"></p>")) + QStringLiteral("</body></html>");
}

} // namespace quorvel::MemoExport
