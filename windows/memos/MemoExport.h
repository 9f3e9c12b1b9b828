#pragma once

#include "CallMemos.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace quorvel {

// The memo list leaving the window: the CSV export and the HTML text that is printed.
namespace MemoExport {

// The localized labels of the fields on offer, in their order: name, number, date, subject, note.
QStringList exportTokens();

// "2025-06-15 12:00:00 +0200": the local date and time with the offset from UTC.
QString defaultDateDescription(const QDateTime &date);
// The name, or the text of "unknowncaller" for a memo without one.
QString nameText(const MemoDetailRow &memo);
// The number, followed by its address-book label in brackets when it has one.
QString numberText(const QString &number, const QString &label);

// One line per memo, in the given order; per chosen token the enclosure, the value, the
// enclosure and the delimiter. A token that names no field adds nothing.
QString csvText(const QList<MemoDetailRow> &memos, const QStringList &tokens, const QString &delimiter,
    const QString &enclosure);

// One table per memo, separated by rules; every value HTML-escaped.
QString printHTML(const QList<MemoDetailRow> &memos);

} // namespace MemoExport

} // namespace quorvel
