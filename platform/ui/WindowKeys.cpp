/*
 * Adds keyboard handling to windows and line edits. Event filters parented to their target handle
 * a bare Escape, clearing a non-empty field or closing a window. QShortcuts send Find to a field
 * and Close to the window. withMnemonics and withoutMnemonic add and strip the '&' markers Qt uses
 * for accelerator letters.
 */
#include "WindowKeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QWidget>

namespace quorvel::WindowKeys {

namespace {

bool isEscape(const QKeyEvent *key)
{
    // The keypad flag is masked off so Escape from a keypad still counts, while any other modifier
    // disqualifies it.
    return key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Sees the key presses the window's controls left alone: they travel up to the window.
class EscapeCloser final : public QObject
{
public:
    explicit EscapeCloser(QWidget *window) : QObject(window), m_window(window) { window->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || event->type() != QEvent::KeyPress)
            return false;
        if (!isEscape(static_cast<QKeyEvent *>(event)))
            return false;
        // Returning true consumes the press so nothing else sees it after the window closes.
        m_window->close();
        return true;
    }

private:
    QWidget *m_window;
};

class EscapeClearer final : public QObject
{
public:
    explicit EscapeClearer(QLineEdit *field) : QObject(field), m_field(field) { field->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An empty field lets Escape pass, so a second Escape can go on to close the window.
        if (watched != m_field || event->type() != QEvent::KeyPress || m_field->text().isEmpty())
            return false;
        if (!isEscape(static_cast<QKeyEvent *>(event)))
            return false;
        m_field->clear();
        return true;
    }

private:
    QLineEdit *m_field;
};

} // namespace

void clearOnEscape(QLineEdit *field)
{
    if (field)
        new EscapeClearer(field);
}

void findGoesTo(QWidget *window, QLineEdit *field)
{
    if (!window || !field)
        return;
    // The shortcut is parented to the window and lives as long as it does.
    auto *find = new QShortcut(QKeySequence::Find, window);
    QObject::connect(find, &QShortcut::activated, field, [field] {
        field->setFocus(Qt::ShortcutFocusReason);
        field->selectAll();
    });
}

void closeWithKeys(QWidget *window)
{
    if (!window)
        return;
    new EscapeCloser(window);
    auto *close = new QShortcut(QKeySequence::Close, window);
    QObject::connect(close, &QShortcut::activated, window, &QWidget::close);
}

QStringList withMnemonics(const QStringList &texts)
{
    // Holds the lowercased characters already used, so later texts avoid them regardless of case.
    QString taken;
    QStringList marked;
    for (const QString &text : texts) {
        qsizetype chosen = -1;
        // Word starts first: they read best underlined.
        for (const bool wordStartsOnly : { true, false }) {
            // Example: "Save", "Save as", "Settings" become "&Save", "Save &as" and "S&ettings";
            // the last finds no free word start, so the second pass takes its first free letter.
            for (qsizetype i = 0; i < text.size() && chosen < 0; ++i) {
                const QChar c = text.at(i);
                const bool wordStart = i == 0 || !text.at(i - 1).isLetterOrNumber();
                if (c.isLetterOrNumber() && (wordStart || !wordStartsOnly) && !taken.contains(c.toLower()))
                    chosen = i;
            }
            if (chosen >= 0)
                break;
        }
        QString out;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (i == chosen)
                out += QLatin1Char('&');
            // A literal '&' is doubled so Qt shows it as text rather than as a marker; a text with
            // no free character gets only this escaping.
            out += text.at(i) == QLatin1Char('&') ? QStringLiteral("&&") : QString(text.at(i));
        }
        if (chosen >= 0)
            taken += text.at(chosen).toLower();
        marked << out;
    }
    return marked;
}

QString withoutMnemonic(const QString &text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Each '&' is dropped and the character after it kept, so "&&" yields "&" and "S&ave"
        // yields "Save"; a trailing '&' stays.
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        plain.append(text.at(i));
    }
    return plain;
}

} // namespace quorvel::WindowKeys
