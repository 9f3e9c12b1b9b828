/*
 * Shows the traffic chart as a second tray icon. Each updateView renders square pictures from the
 * shared QVTrafficChart's data and settings through TrafficTrayPicture, at six sizes, and sets
 * them with a tool tip naming the full rates. The view reads from bgView but owns neither it nor
 * the menu, and a QPointer notices if the menu is deleted. Redraws come from PanelTheme's changed
 * signal and from the menu opening and closing; while the menu is open, the picture gets the
 * highlight behind it.
 */
#include "TrafficStatusItemView.h"

#include "StatusItemView.h"

#include "QVTrafficChart.h"
#include "TrafficColors.h"
#include "TrafficTrayPicture.h"
#include "UserDefaults.h"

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
        // The panel's own click does nothing more here: the chart is the item.
        StatusItemView::answerClick(*m_statusItem, m_menu, reason, {});
    });
    // Without a menu the picture never gets the highlight background.
    if (menu) {
        connect(menu, &QMenu::aboutToShow, this, [this] { setMenuVisible(true); });
        connect(menu, &QMenu::aboutToHide, this, [this] { setMenuVisible(false); });
    }
    // Drawn before show, so the icon has a picture from its first appearance.
    updateView();
    m_statusItem->show();
    StatusIcon::keepTraySlotsSquare();
    // PanelTheme gets a function rather than a rectangle, so it can read the icon's geometry
    // whenever it looks.
    m_panel.lookAtTraySlot([this] { return m_statusItem->geometry(); });
}

TrafficStatusItemView::~TrafficStatusItemView() = default;

void TrafficStatusItemView::setTitle(const QString &title)
{
    // An unchanged title is ignored, which keeps the constructor's length until a different title
    // arrives.
    if (title == m_title)
        return;
    m_title = title;
    // The title's width in the menu bar's font, truncated, plus 12: a title measuring 40.7 pixels
    // gives 52.
    m_length = int(QFontMetricsF(QApplication::font("QMenuBar")).horizontalAdvance(title)) + 12;
    updateView();
}

void TrafficStatusItemView::setTheme(StatusIcon::Theme theme)
{
    m_panel.setTheme(theme);
}

QColor TrafficStatusItemView::titleForegroundColor() const
{
    // On the menu's highlight its own text colour; on the panel what reads on it.
    if (m_menuVisible)
        return QApplication::palette().color(QPalette::HighlightedText);
    return m_panel.theme() == StatusIcon::Theme::Dark ? QColor(Qt::white) : QColor(Qt::black);
}

QString TrafficStatusItemView::toolTip() const
{
    // The rates as the window shows them, which a tray's square picture may have cut off.
    const auto &sample = m_bgView.pieData();
    // With a title, the heading is the tool tip text with the title on a second line.
    const QString heading = m_title.isEmpty() ? m_toolTip : m_toolTip + QLatin1Char('\n') + m_title;
    if (!sample)
        return heading;
    // Plans the chart as the window would at 200 by 100 without its graph, only to get the rate
    // labels' texts. The colour function returns an invalid colour because colours are unused
    // here.
    TrafficChartGeometry geometry;
    geometry.size = QSizeF(200, 100);
    geometry.showGraph = false;
    TrafficChartPlanner planner(*sample, geometry);
    QStringList rates;
    for (const TrafficLabel &label : planner.plan([](const QString &) { return QColor(); }).labels)
        rates << label.text;
    return heading + QLatin1Char('\n') + rates.join(QStringLiteral("   "));
}

QImage TrafficStatusItemView::picture(int size) const
{
    UserDefaults &defaults = UserDefaults::standard();
    TrafficTrayPicture::Options options;
    options.showLabels = m_bgView.showLabels();
    options.showGraph = m_bgView.showGraph();
    options.menuBackground = defaults.value(QStringLiteral("trafficMonitorUseMenuColor")).toBool();
    options.darkPanel = m_panel.theme() == StatusIcon::Theme::Dark;
    const QImage chart = TrafficTrayPicture::render(m_bgView.pieData(), size, options,
        [&defaults](const QString &key) { return TrafficColors::colorForKey(defaults, key); });
    // With the menu open, the chart is drawn over the highlight colour so that the slot matches
    // the highlighted menu.
    if (!m_menuVisible)
        return chart;
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QApplication::palette().color(QPalette::Highlight));
    QPainter painter(&image);
    painter.drawImage(0, 0, chart);
    return image;
}

void TrafficStatusItemView::updateView()
{
    // Trays show square icons (22 to 24 pixels on most panels, more on large ones); each size is
    // drawn for itself rather than scaled.
    QIcon icon;
    // Only the 22-pixel picture is kept in m_image, since kHeight is 22.
    for (const int size : { 16, 22, 24, 32, 48, 64 }) {
        const QImage image = picture(size);
        if (size == kHeight)
            m_image = image;
        icon.addPixmap(QPixmap::fromImage(image));
    }
    m_statusItem->setIcon(icon);
    m_statusItem->setToolTip(toolTip());
}

// Called from the menu's aboutToShow and aboutToHide, so the highlight follows the menu.
void TrafficStatusItemView::setMenuVisible(bool visible)
{
    m_menuVisible = visible;
    updateView();
}

} // namespace quorvel
