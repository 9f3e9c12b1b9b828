#include "TrafficWindow.h"

#include "DesktopAccess.h"
#include "LocalizedStrings.h"
#include "QVTrafficChart.h"
#include "TrafficLegend.h"
#include "WindowKeys.h"
#include "WindowPlacement.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace quorvel {

TrafficWindow::TrafficWindow(QWidget *parent)
    : QWidget(parent, Qt::Window), m_chart(new QVTrafficChart(this)), m_legend(new TrafficLegend(this)),
      m_colors(new QPushButton(this))
{
    DesktopAccess::install();
    setObjectName(QStringLiteral("trafficWindow"));
    setWindowTitle(tr_(QStringLiteral("trafficWindowTitle")));
    // A dark panel, on which the rate labels turn white while the window has the focus.
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::WindowText, QColor(0xdd, 0xdd, 0xdd));
    setPalette(dark);
    setAutoFillBackground(true);

    m_chart->setObjectName(QStringLiteral("trafficChart"));
    m_colors->setObjectName(QStringLiteral("trafficColorsButton"));
    m_colors->setText(tr_(QStringLiteral("trafficColorsButton")));
    m_colors->setPalette(QPalette());
    connect(m_colors, &QPushButton::clicked, this, &TrafficWindow::colorsRequested);

    // Until the router's figures come, the chart shows its scale and why it is empty.
    setFigures(TrafficFigures::Waiting);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_legend, 1, Qt::AlignVCenter);
    buttons->addWidget(m_colors);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(m_chart, 1);
    layout->addLayout(buttons);
    // Wide enough for the whole legend in the desktop's font, which may be large.
    resize(layout->sizeHint().expandedTo(QSize(360, 200)));
    WindowKeys::closeWithKeys(this);
    WindowPlacement::keepGeometry(this, QStringLiteral("Traffic"));
}

TrafficWindow::~TrafficWindow() = default;

void TrafficWindow::setFigures(TrafficFigures figures)
{
    switch (figures) {
    case TrafficFigures::Waiting:
        m_chart->setStatusText(tr_(QStringLiteral("trafficWaiting")));
        break;
    case TrafficFigures::NotOffered:
        m_chart->setStatusText(tr_(QStringLiteral("trafficNotOffered")));
        break;
    case TrafficFigures::Shown:
        m_chart->setStatusText(QString());
        break;
    }
}

void TrafficWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The legend wraps into more rows as the window narrows: the least height follows, so that the
    // chart keeps the height its labels need.
    const QMargins margins = layout()->contentsMargins();
    const int legendWidth = m_legend->width() > 0 ? m_legend->width() : m_legend->sizeHint().width();
    const int least = margins.top() + margins.bottom() + layout()->spacing() + m_chart->minimumSizeHint().height()
        + std::max(m_legend->heightForWidth(legendWidth), m_colors->sizeHint().height());
    if (minimumHeight() != least)
        setMinimumHeight(least);
}

void TrafficWindow::closeEvent(QCloseEvent *event)
{
    emit closing();
    QWidget::closeEvent(event);
}

} // namespace quorvel
