#include "PanelTheme.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>

namespace quorvel {

PanelTheme::PanelTheme(QObject *parent)
    : QObject(parent), m_theme(StatusIcon::themeForPalette(QApplication::palette()))
{
    qApp->installEventFilter(this);
}

PanelTheme::~PanelTheme() = default;

void PanelTheme::setTheme(StatusIcon::Theme theme)
{
    m_fixed = true;
    m_theme = theme;
    emit changed();
}

bool PanelTheme::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && !m_fixed) {
        const StatusIcon::Theme theme = StatusIcon::themeForPalette(QApplication::palette());
        if (theme != m_theme) {
            m_theme = theme;
            emit changed();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quorvel
