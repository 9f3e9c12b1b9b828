#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct URegularExpression;

namespace quorvel {

// Regular expressions on ICU (default options: "." does not match line ends). Every pattern
// match of the program goes through here. Every match has a time limit in ICU match steps, by
// default one that grows with the text (about a hundred times a linear scan of it), so a pattern
// that backtracks badly on a long router answer gives up instead of running for minutes; a
// compiled expression can be given a fixed limit instead. A match that runs out of time counts
// as no match.
class Regex
{
public:
    explicit Regex(const QString &pattern, int timeLimitSteps = 0);
    ~Regex();
    Regex(const Regex &) = delete;
    Regex &operator=(const Regex &) = delete;

    bool isValid() const;
    QString errorString() const;

    // Capture group `group` of the first match (0 is the whole match); nothing when there is no
    // match or the group took no part in it.
    std::optional<QString> capture(const QString &text, int group = 1) const;
    // Every match, each as [whole match, group 1, group 2, ...]; a group that took no part is "".
    QList<QStringList> allCaptures(const QString &text) const;
    // Every matched substring.
    QStringList allMatches(const QString &text) const;
    bool matches(const QString &text) const;
    // Every match replaced; "$1" in the replacement stands for group 1.
    QString replaceAll(const QString &text, const QString &replacement) const;

    // The limit a match on a text of this many characters gets when none was given.
    static int defaultTimeLimitSteps(qsizetype textLength);

private:
    URegularExpression *setText(URegularExpression *regex, const QString &text) const;

    // ICU keeps the text being matched inside the expression object.
    mutable QMutex m_mutex;
    URegularExpression *m_regex = nullptr;
    // For a pattern that starts with ".*": the same pattern anchored at line starts, which finds
    // the same first match without trying every position inside each line.
    URegularExpression *m_firstMatch = nullptr;
    int m_timeLimitSteps = 0;
    QString m_error;
};

// The same five operations with a pattern compiled for the one call.
namespace RegexAdditions {
std::optional<QString> stringByMatching(const QString &text, const QString &pattern, int group = 1);
QList<QStringList> arrayOfCaptureComponentsMatchedByRegex(const QString &text, const QString &pattern);
QStringList componentsMatchedByRegex(const QString &text, const QString &pattern);
bool isMatchedByRegex(const QString &text, const QString &pattern);
QString stringByReplacingOccurrencesOfRegex(const QString &text, const QString &pattern, const QString &replacement);
} // namespace RegexAdditions

} // namespace quorvel
