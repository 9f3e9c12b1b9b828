/*
 * Swaps a button's picture while the pointer is over it, using an event filter on the button. The
 * cell is the button's child, so it goes with the button and forButton finds it again.
 * m_remembering marks that the alternate is showing, and m_oldIcon holds the picture to bring
 * back. setIcons updates both, so a hovered button stays consistent.
 */
#include "HoverButtonCell.h"

#include <QAbstractButton>
#include <QEvent>

namespace quorvel {

HoverButtonCell::HoverButtonCell(QAbstractButton *button, const QIcon &alternate)
    : QObject(button), m_button(button), m_alternate(alternate)
{
    button->installEventFilter(this);
}

HoverButtonCell::~HoverButtonCell() = default;

HoverButtonCell *HoverButtonCell::forButton(const QAbstractButton *button)
{
    // Returns the first direct child cell, or nullptr for a null button or one without a cell.
    return button ? button->findChild<HoverButtonCell *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void HoverButtonCell::setAlternateIcon(const QIcon &alternate)
{
    m_alternate = alternate;
}

void HoverButtonCell::setIcons(const QIcon &normal, const QIcon &alternate)
{
    m_alternate = alternate;
    if (!m_button)
        return;
    // While hovered and given a real alternate, the new normal picture is stored for leaving. A
    // null alternate ends the hover and shows the normal one.
    if (m_remembering && !alternate.isNull()) {
        m_oldIcon = normal;
        m_button->setIcon(alternate);
        return;
    }
    m_remembering = false;
    m_oldIcon = QIcon();
    m_button->setIcon(normal);
}

bool HoverButtonCell::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_button) {
        switch (event->type()) {
        case QEvent::Enter:
            entered();
            break;
        case QEvent::Leave:
        case QEvent::Hide:
            // A hidden button is left too: it comes back with its normal picture.
            left();
            break;
        default:
            break;
        }
    }
    // Events are never consumed, so the button still handles them.
    return QObject::eventFilter(watched, event);
}

void HoverButtonCell::entered()
{
    // A second Enter while hovered keeps the first saved picture instead of saving the alternate.
    if (!m_button || m_alternate.isNull() || m_remembering)
        return;
    m_oldIcon = m_button->icon();
    m_remembering = true;
    m_button->setIcon(m_alternate);
}

void HoverButtonCell::left()
{
    if (!m_button || !m_remembering)
        return;
    m_remembering = false;
    m_button->setIcon(m_oldIcon);
    // The saved picture is cleared once restored.
    m_oldIcon = QIcon();
}

} // namespace quorvel
