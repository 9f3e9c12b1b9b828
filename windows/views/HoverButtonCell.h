#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>

class QAbstractButton;

namespace quorvel {

// Lights a button up under the pointer: on entering, the button's picture is remembered and the
// alternate one shown; on leaving, the remembered one comes back. Without an alternate picture the
// button never changes. Owned by its button.
class HoverButtonCell final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HoverButtonCell)

public:
    explicit HoverButtonCell(QAbstractButton *button, const QIcon &alternate = QIcon());
    ~HoverButtonCell() override;

    // The cell attached to button, if any.
    static HoverButtonCell *forButton(const QAbstractButton *button);

    void setAlternateIcon(const QIcon &alternate);
    QIcon alternateIcon() const { return m_alternate; }
    // Gives the button a new normal and alternate picture; under the pointer the new alternate one
    // shows and the new normal one is what leaving brings back.
    void setIcons(const QIcon &normal, const QIcon &alternate);
    bool isHovered() const { return m_remembering; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void entered();
    void left();

    QPointer<QAbstractButton> m_button;
    QIcon m_alternate;
    QIcon m_oldIcon;
    bool m_remembering = false;
};

} // namespace quorvel
