#pragma once

#include "HotKeyCodes.h"

#include <QWidget>

class QKeyEvent;

namespace quorvel {

// The hot-key recorder: takes the focus on a click (or Tab), records the next key pressed with its
// modifiers, gives the focus up, and shows the key as the desktop names it ("Ctrl+Alt+N",
// "Super+F5"): the symbol the active keyboard layout puts on the key, so that shifted symbols and
// the letters of any layout are recorded. Tab, Shift+Tab, Return and Esc do what they do in any
// other field; a key that cannot be taken from the whole desktop (HotKeyCodes::refusalForCombination)
// is refused with the reason and the old key kept, as is a key without a symbol. A bare modifier
// is not a key.
class QVKeyCodeView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVKeyCodeView)

public:
    explicit QVKeyCodeView(QWidget *parent = nullptr);
    ~QVKeyCodeView() override;

    // The recorded key; keysym 0 when none.
    HotKeyCodes::KeyCombination newKey() const { return m_key; }
    void setNewKey(const HotKeyCodes::KeyCombination &key);
    // The recorded key as text, "" when none.
    QString keyText() const { return HotKeyCodes::textForCombination(m_key); }
    bool hasFirstResponder() const { return m_hasFirstResponder; }

    // The key as the user's language names it ("Strg+Alt+N" in German); what is stored is
    // keyText(), the desktop's English names.
    static QString nativeText(const HotKeyCodes::KeyCombination &key);
    // The text drawn: the key's native text, or "PressKey".
    QString displayText() const;

    QSize sizeHint() const override;

signals:
    void keyRecorded();
    // A key that cannot be a hot key was pressed; the old key stays.
    void keyRefused(const QString &reason);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The keys that a field leaves to the window: plain (or shifted) Tab, Return, Enter and Esc.
    static bool isWindowKey(const QKeyEvent *event);

    HotKeyCodes::KeyCombination m_key;
    bool m_hasFirstResponder = false;
};

} // namespace quorvel
