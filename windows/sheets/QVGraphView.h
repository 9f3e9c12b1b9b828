#pragma once

#include "CallStatistics.h"

#include <QList>
#include <QWidget>

namespace quorvel {

// A statistics pie of radius 70 around (71, 71): the slices PieChart::slices gives for the
// rows, each outlined in black. Draws nothing until it has data.
class QVGraphView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVGraphView)

public:
    explicit QVGraphView(QWidget *parent = nullptr);

    void updatePieChartWithData(const QList<StatisticFigures> &rows, float oneDegree, int sortIndex);
    QList<StatisticFigures> pieData() const { return m_pieData; }
    bool hasData() const { return m_hasData; }

    QSize sizeHint() const override { return QSize(142, 142); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<StatisticFigures> m_pieData;
    float m_oneDegree = 0;
    int m_sortIndex = 0;
    bool m_hasData = false;
};

} // namespace quorvel
