#pragma once

#include "CallStatistics.h"

#include <QDialog>

class QComboBox;
class QTextEdit;

namespace quorvel {

class QVGraphView;
class StatisticsSheetController;

// The statistics sheet: the four pop-ups, the three reports as styled text and the two pies.
class StatisticsSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatisticsSheet)

public:
    StatisticsSheet(StatisticsSheetController &controller, QWidget *parent);

    void openStatistics();

    // Writes a report into a document, its styles as text formats in the system font.
    static void appendReport(QTextEdit *view, const QList<StatisticRun> &report);
    static QColor colourOf(const StatisticColour &colour);

    QComboBox *yearChoice() const { return m_years; }
    QComboBox *monthChoice() const { return m_month; }
    QComboBox *callStateChoice() const { return m_callState; }
    QComboBox *sortChoice() const { return m_sort; }
    QTextEdit *lineText() const { return m_lineText; }
    QTextEdit *topText() const { return m_topText; }
    QTextEdit *sumText() const { return m_sumText; }
    QVGraphView *lineGraph() const { return m_lineGraph; }
    QVGraphView *phoneGraph() const { return m_phoneGraph; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void showReports();
    // The three reports' texts, in the palette's colours of now.
    void showTexts();
    void fitSumText();

    StatisticsSheetController &m_controller;
    QComboBox *m_years;
    QComboBox *m_month;
    QComboBox *m_callState;
    QComboBox *m_sort;
    QTextEdit *m_lineText;
    QTextEdit *m_topText;
    QTextEdit *m_sumText;
    QVGraphView *m_lineGraph;
    QVGraphView *m_phoneGraph;
    bool m_reportsShown = false;
};

} // namespace quorvel
