/*
 * Shows the controller's statistics in a window-modal dialog. The four pop-ups pass the user's
 * chosen indexes to the controller, which reloads and signals back. The sheet then restores the
 * pop-ups from the controller and rewrites the three text reports and the two pies from its data.
 * Report runs become character formats whose colours come from the current palette, so once the
 * texts have been shown, a palette change writes them again. The totals view keeps a height fitted
 * to its font and is refitted on each font change.
 */
#include "StatisticsSheet.h"

#include "LocalizedStrings.h"
#include "PaletteTones.h"
#include "PieChart.h"
#include "QVGraphView.h"
#include "StatisticsSheetController.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtMath>

namespace quorvel {

namespace {

// The report's colours on the text view's paper: a red rank and grey details, both readable on
// a dark palette too.
QTextCharFormat formatFor(const StatisticRun &run, const QPalette &palette)
{
    // Each style sets only weight and colours; Plain keeps the view's default format, and no style
    // sets the font itself.
    QTextCharFormat format;
    switch (run.style) {
    case StatisticStyle::Rank:
        format.setFontWeight(QFont::Bold);
        // The red is adjusted against the text view's base colour, not the window's, because the
        // runs are drawn on that paper.
        format.setForeground(PaletteTones::separateFrom(QColor(Qt::red), palette.color(QPalette::Base)));
        break;
    case StatisticStyle::Figure:
    case StatisticStyle::TotalBold:
        format.setFontWeight(QFont::Bold);
        break;
    case StatisticStyle::Detail:
    case StatisticStyle::TotalGrey:
        format.setForeground(PaletteTones::grey(palette, 0.431));
        break;
    case StatisticStyle::Legend: {
        // The run's row less one picks the slice colour the pie uses. Setting that colour as both
        // foreground and background turns the run's text into a solid swatch.
        const QColor colour = StatisticsSheet::colourOf(PieChart::sliceColour(run.row - 1));
        format.setForeground(colour);
        format.setBackground(colour);
        break;
    }
    case StatisticStyle::Plain:
        break;
    }
    return format;
}

QTextEdit *reportView(QWidget *parent)
{
    // The view is read-only and takes no rich-text pasting, so it shows only what appendReport
    // writes.
    auto *view = new QTextEdit(parent);
    view->setReadOnly(true);
    view->setAcceptRichText(false);
    view->setMinimumWidth(300);
    return view;
}

} // namespace

StatisticsSheet::StatisticsSheet(StatisticsSheetController &controller, QWidget *parent)
    : QDialog(parent), m_controller(controller), m_years(new QComboBox(this)), m_month(new QComboBox(this)),
      m_callState(new QComboBox(this)), m_sort(new QComboBox(this)), m_lineText(reportView(this)),
      m_topText(reportView(this)), m_sumText(reportView(this)), m_lineGraph(new QVGraphView(this)),
      m_phoneGraph(new QVGraphView(this))
{
    setWindowTitle(tr_(QStringLiteral("stat_title")));
    setWindowModality(Qt::WindowModal);
    // The callback tints the window colour of a copy of the application palette. m_reportsShown
    // keeps the reports from being written before showReports has run once.
    PaletteTones::followPalette(this, [this] {
        QPalette background = QApplication::palette(this);
        background.setColor(QPalette::Window,
            PaletteTones::adapt(background, QColor::fromRgbF(0.774f, 0.792f, 0.822f), PaletteTones::Surface::Window));
        setPalette(background);
        // The reports' colours were taken from the palette: written again in the new one.
        if (m_reportsShown)
            showTexts();
    });
    setAutoFillBackground(true);

    m_month->addItems(StatisticsSheetController::monthItems());
    m_callState->addItems(StatisticsSheetController::callStateItems());
    m_sort->addItems(StatisticsSheetController::sortItems());

    auto *choices = new QHBoxLayout;
    for (QComboBox *box : { m_years, m_month, m_callState, m_sort })
        choices->addWidget(box);
    choices->addStretch(1);

    // Sets the sum view's height limit from its starting font; changeEvent refits it when the font
    // changes later.
    fitSumText();
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr_(QStringLiteral("stat_lines")), this), 0, 0);
    grid->addWidget(new QLabel(tr_(QStringLiteral("stat_top")), this), 0, 2);
    grid->addWidget(m_lineText, 1, 0);
    grid->addWidget(m_lineGraph, 1, 1, Qt::AlignTop);
    grid->addWidget(m_topText, 1, 2);
    grid->addWidget(m_phoneGraph, 1, 3, Qt::AlignTop);
    grid->addWidget(new QLabel(tr_(QStringLiteral("stat_sum")), this), 2, 0);
    grid->addWidget(m_sumText, 3, 0, 1, 4);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *close = buttons->addButton(tr_(QStringLiteral("button_close")), QDialogButtonBox::AcceptRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The pop-ups report through activated, which fires only on a user's choice, so showReports
    // setting their indexes does not call back into the controller and reload again.
    connect(m_years, &QComboBox::activated, &m_controller, &StatisticsSheetController::setYearIndex);
    connect(m_month, &QComboBox::activated, &m_controller, &StatisticsSheetController::setMonthIndex);
    connect(m_callState, &QComboBox::activated, &m_controller, &StatisticsSheetController::setCallStateIndex);
    connect(m_sort, &QComboBox::activated, &m_controller, &StatisticsSheetController::setSortIndex);
    connect(&m_controller, &StatisticsSheetController::reloaded, this, &StatisticsSheet::showReports);
}

QColor StatisticsSheet::colourOf(const StatisticColour &colour)
{
    // The components go to fromRgbF unchanged, so they must already lie between 0 and 1.
    return QColor::fromRgbF(float(colour.red), float(colour.green), float(colour.blue));
}

void StatisticsSheet::appendReport(QTextEdit *view, const QList<StatisticRun> &report)
{
    // Writing starts at the document's end, so a caller must clear the view first to replace a
    // report rather than extend it.
    QTextCursor cursor(view->document());
    cursor.movePosition(QTextCursor::End);
    for (const StatisticRun &run : report)
        cursor.insertText(run.text, formatFor(run, view->palette()));
}

void StatisticsSheet::openStatistics()
{
    // The controller reloads first, so the sheet is filled through reloaded before it shows;
    // open() returns at once because the dialog is window-modal.
    m_controller.openStatistics();
    open();
}

void StatisticsSheet::showReports()
{
    {
        // The year box is cleared and refilled, so its signals are held off until its items and
        // current index are restored.
        const QSignalBlocker block(m_years);
        m_years->clear();
        // Index 0 is the "all" item and index k is the controller's year k-1, the same offset that
        // yearValue undoes.
        m_years->addItem(tr_(QStringLiteral("all")));
        m_years->addItems(m_controller.yearItems());
        m_years->setCurrentIndex(m_controller.yearIndex());
    }
    m_month->setCurrentIndex(m_controller.monthIndex());
    m_callState->setCurrentIndex(m_controller.callStateIndex());
    m_sort->setCurrentIndex(m_controller.sortIndex());
    showTexts();

    // Both pies show calls or minutes according to the sort, scaled by the same value per degree,
    // which comes from the overall total.
    const int column = m_controller.pieColumn();
    m_lineGraph->updatePieChartWithData(m_controller.lineStatistic().rows, m_controller.oneDegree(), column);
    m_phoneGraph->updatePieChartWithData(m_controller.phoneStatistic().rows, m_controller.oneDegree(), column);
}

void StatisticsSheet::showTexts()
{
    m_reportsShown = true;
    m_lineText->clear();
    appendReport(m_lineText, m_controller.lineStatistic().report);
    m_sumText->clear();
    appendReport(m_sumText, m_controller.allStatistic().report);

    m_topText->clear();
    appendReport(m_topText, m_controller.phoneStatistic().report);
    // The top report ends with a rest line: a bold heading, a one-space swatch in the colour
    // PieChart gives for the slice after the listed rows, then the remainder text in grey.
    QTextCursor cursor(m_topText->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("\n    %1\n ").arg(tr_(QStringLiteral("stat_rest_calls"))), bold);
    QTextCharFormat swatch;
    const QColor rest = colourOf(PieChart::restColour(int(m_controller.phoneStatistic().rows.size())));
    swatch.setForeground(rest);
    swatch.setBackground(rest);
    cursor.insertText(QStringLiteral(" "), swatch);
    QTextCharFormat grey;
    grey.setForeground(PaletteTones::grey(m_topText->palette(), 0.431));
    cursor.insertText(m_controller.restText(), grey);
    // Each report from its beginning, also when written anew.
    for (QTextEdit *view : { m_lineText, m_topText, m_sumText })
        view->moveCursor(QTextCursor::Start);
}

void StatisticsSheet::fitSumText()
{
    // The totals' two lines and a spare one, in the text's font of now.
    const qreal margin = m_sumText->document()->documentMargin();
    // For example, a line spacing of 16 and a margin of 4 give ceil(48 + 8) = 56, plus 2 for a
    // 1-pixel frame on each side: 58.
    m_sumText->setMaximumHeight(qCeil(3 * m_sumText->fontMetrics().lineSpacing() + 2 * margin) + 2 * m_sumText->frameWidth());
}

void StatisticsSheet::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The height limit depends on the font's line spacing, so a new font needs a refit.
    if (event->type() == QEvent::FontChange)
        fitSumText();
}

} // namespace quorvel
