#include "TrafficStatusItemView.h"

#include "QVTrafficChart.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

namespace quorvel {

TrafficStatusItemView::TrafficStatusItemView(
    int length, QVTrafficChart &bgView, QMenu *menu, const QString &toolTip, QObject *parent)
    : QObject(parent), m_bgView(bgView), m_menu(menu), m_statusItem(new QSystemTrayIcon(this)), m_length(length),
      m_toolTip(toolTip)
{
    connect(&m_panel, &PanelTheme::changed, this, &TrafficStatusItemView::updateView);
    m_statusItem->setContextMenu(menu);
    connect(m_statusItem, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && m_menu)
            m_menu->popup(QCursor::pos());
    });
    if (menu) {
        connect(menu, &QMenu::aboutToShow, this, [this] { setMenuVisible(true); });
        connect(menu, &QMenu::aboutToHide, this, [this] { setMenuVisible(false); });
    }
    updateView();
    m_statusItem->show();
}

TrafficStatusItemView::~TrafficStatusItemView() = default;

void TrafficStatusItemView::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    m_length = int(QFontMetricsF(QApplication::font("QMenuBar")).horizontalAdvance(title)) + 12;
    updateView();
}

void TrafficStatusItemView::setTheme(StatusIcon::Theme theme)
{
    m_panel.setTheme(theme);
}

QColor TrafficStatusItemView::titleForegroundColor() const
{
    return m_menuVisible ? QColor(Qt::white) : QColor(Qt::black);
}

QString TrafficStatusItemView::toolTip() const
{
    // The rates as the window shows them, which a tray's square picture may have cut off.
    const auto &sample = m_bgView.pieData();
    if (!sample)
        return m_toolTip;
    TrafficChartGeometry geometry;
    geometry.size = QSizeF(200, 100);
    geometry.showGraph = false;
    TrafficChartPlanner planner(*sample, geometry);
    QStringList rates;
    for (const TrafficLabel &label : planner.plan([](const QString &) { return QColor(); }).labels)
        rates << label.text;
    return m_toolTip + QLatin1Char('\n') + rates.join(QStringLiteral("   "));
}

void TrafficStatusItemView::updateView()
{
    QImage image(QSize(m_length, kHeight), QImage::Format_ARGB32_Premultiplied);
    image.fill(m_menuVisible ? QApplication::palette().color(QPalette::Highlight) : QColor(Qt::transparent));
    QPainter painter(&image);
    const QImage chart = m_bgView.renderImage(image.size(), m_panel.theme() == StatusIcon::Theme::Dark);
    painter.drawImage(0, 0, chart);
    if (!m_title.isEmpty()) {
        painter.setFont(QApplication::font("QMenuBar"));
        painter.setPen(titleForegroundColor());
        painter.drawText(QRectF(6, 3, m_length - 6, kHeight - 3), Qt::AlignLeft | Qt::AlignTop, m_title);
    }
    painter.end();
    m_image = image;
    m_statusItem->setIcon(QIcon(QPixmap::fromImage(image)));
    m_statusItem->setToolTip(toolTip());
}

void TrafficStatusItemView::setMenuVisible(bool visible)
{
    m_menuVisible = visible;
    updateView();
}

} // namespace quorvel
