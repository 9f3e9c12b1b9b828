#pragma once

#include <QWidget>

namespace quorvel {

// The hot-key recorder: takes the focus on a click (or Tab), records the next key pressed with its
// modifiers, gives the focus up, and shows the key as modifier glyphs and the key's name. Tab is
// recorded too while it has the focus. A bare modifier is not a key; a key without a stored code
// is refused and the old key kept.
class QVKeyCodeView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVKeyCodeView)

public:
    explicit QVKeyCodeView(QWidget *parent = nullptr);
    ~QVKeyCodeView() override;

    // The recorded key code, -1 when none.
    int newKeyCode() const { return m_keyCode; }
    void setNewKeyCode(int keyCode);
    qint64 newModifierFlags() const { return m_modifierFlags; }
    void setNewModifierFlags(qint64 flags);
    bool hasFirstResponder() const { return m_hasFirstResponder; }

    // "⌘ ^ ⌥ ⇧ " as far as the flags hold those modifiers.
    static QString keyBindingModifierStringForModifierFlags(qint64 flags);
    // The text drawn: the modifiers and the key's name, or "PressKey".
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
    int m_keyCode = -1;
    qint64 m_modifierFlags = 0;
    bool m_hasFirstResponder = false;
};

} // namespace quorvel
