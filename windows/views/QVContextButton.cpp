#include "QVContextButton.h"

#include <QMenu>
#include <QMouseEvent>

namespace quorvel {

QVContextButton::QVContextButton(QWidget *parent) : QToolButton(parent)
{
    // From the keyboard the menu opens as any tool button's does.
    setPopupMode(QToolButton::InstantPopup);
}

QVContextButton::~QVContextButton() = default;

QPoint QVContextButton::menuPosition() const
{
    return mapToGlobal(rect().center());
}

void QVContextButton::mousePressEvent(QMouseEvent *event)
{
    QMenu *popup = menu();
    if (event->button() == Qt::LeftButton && popup && isEnabled()) {
        setDown(true);
        // Held down while the menu is up, released when it closes.
        connect(popup, &QMenu::aboutToHide, this, [this] { setDown(false); }, Qt::SingleShotConnection);
        popup->popup(menuPosition());
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    QToolButton::mousePressEvent(event);
}

} // namespace quorvel
