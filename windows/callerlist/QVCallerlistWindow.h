#pragma once

#include "CallListColumns.h"

#include <QFont>
#include <QItemSelection>
#include <QHash>
#include <QMainWindow>
#include <QSet>
#include <QStringList>

#include <array>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QFontMetrics;
class QLabel;
class QLineEdit;
class QMenu;

namespace Ui {
class NewCallerlist;
}

namespace quorvel {

class CallerlistSheets;
class CompiledDateFormat;
class CallerlistDetailsPane;
class CallerlistToolbar;
class QueryIndicator;
class GradientTableView;
class IPhoneTableView;
class QVCallinglistDataSource;
class QVErrorView;

// The shell's menus and switches the window's menu bar shows too (the very same objects, so
// they always agree with the status menu). Any of them may be missing.
struct CallerlistSharedMenus
{
    QMenu *latestCalls = nullptr;
    QMenu *locations = nullptr;
    QMenu *extensions = nullptr;
    QAction *wlan = nullptr;
    QAction *callMonitor = nullptr;
    QAction *remote = nullptr;
    // The application menu (the windows, Preferences, About, Quit); the window adds its own
    // items at its top. Without one the window makes its own.
    QMenu *application = nullptr;
};

// The caller-list window: the side table of lists, the list table, the search field and the
// last import's date. It only shows the controller's state and forwards the user's events.
class QVCallerlistWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVCallerlistWindow)

public:
    explicit QVCallerlistWindow(QVCallinglistDataSource &source, QWidget *parent = nullptr);
    ~QVCallerlistWindow() override;

    void setSharedMenus(const CallerlistSharedMenus &menus);

    // Shows the stored list and brings the window to the front.
    void openCallinglistWindow();

    GradientTableView *sideTable() const;
    IPhoneTableView *listTable() const;
    QLineEdit *searchField() const;
    QLabel *matchField() const;
    QueryIndicator *progressList() const;
    QLabel *refreshDateField() const;
    QLabel *refreshTimeField() const;
    QLabel *fetchProblemField() const;
    // The bar that says what the last delete did, with its Undo button.
    QWidget *undoBar() const { return m_undoBar; }
    QLabel *undoField() const { return m_undoText; }
    QAction *undoAction() const { return m_undo; }
    CallerlistToolbar *toolbar() const { return m_toolbar; }
    // The import, export, statistics and phone-book sheets; none until the store is open.
    CallerlistSheets *sheets() const { return m_sheets; }
    CallerlistDetailsPane *detailsPane() const { return m_details; }
    QVErrorView *errorView() const { return m_errorView; }

    // Prints the shown list after the print dialog.
    void printCallinglist();

    // The list's column widths that fit each title and its usual content (the name column's is
    // the least it needs; it takes the rest of the width).
    QList<int> listColumnWidths() const;

private:
    void selectSideRow(int row);
    void sideSelectionChanged();
    void listClicked(const QModelIndex &index);
    void listSelectionChanged(const QItemSelection &selected);
    void sortIndicatorChanged(int section, Qt::SortOrder order);
    void showSavedSortOrder();
    void showRefreshDate(const QDateTime &date);
    void showFetchProblem(const QString &problem);
    void showDeleteFailure(const QString &reason);
    void showUndo(const QString &text);
    bool confirmDelete(int calls);
    // The side table wide enough for its longest title in the current language.
    int sideTableWidthForTitles() const;
    void fitListColumns();
    void fitListColumnsToPage();
    // Fits the columns to rows first up to end (excluded) as well.
    void fitListColumnsToRows(int first, int end);
    int dateFormWidth(const std::shared_ptr<const CompiledDateFormat> &form, const QFontMetrics &metrics);
    void fitSideTableToTitles();
    // The count column as wide as the widest badge shown; true when its width changed.
    bool fitSideCounterColumn();
    // The name column takes what the others leave, never less than a common full name.
    void fitNameColumn();
    // Wide enough for every toolbar item (pictures alone where labels do not fit), as far as the
    // screen allows.
    void fitMinimumWidth();
    bool eventFilter(QObject *watched, QEvent *event) override;

    QVCallinglistDataSource &m_source;
    std::unique_ptr<Ui::NewCallerlist> m_ui;
    bool m_selectingByCode = false;
    // The location the list's columns were last fitted to, and the widths they were given then
    // (a column whose width differs was sized by the user).
    QString m_columnsFitLocation;
    QHash<int, int> m_fittedWidths;
    // The texts each column was measured with since it was last fitted anew, and in which font.
    std::array<QSet<QString>, CallListColumns::Count> m_measuredTexts;
    QFont m_measuredFont;
    // The advances of the characters of numbers and durations in that font.
    std::array<qreal, 128> m_numberAdvances {};
    // The widest date of each date form met, in that font.
    std::vector<std::pair<std::shared_ptr<const CompiledDateFormat>, int>> m_dateForms;
    // The columns' titles as last measured: their widths, for which titles, sorted column and font.
    std::array<int, CallListColumns::Count> m_titleWidths {};
    QStringList m_measuredTitles;
    int m_measuredSortColumn = -1;
    QFont m_measuredHeaderFont;
    int m_nameLeast = 0;
    CallerlistToolbar *m_toolbar = nullptr;
    QueryIndicator *m_queryIndicator = nullptr;
    CallerlistSheets *m_sheets = nullptr;
    CallerlistDetailsPane *m_details = nullptr;
    QVErrorView *m_errorView = nullptr;
    QWidget *m_undoBar = nullptr;
    QLabel *m_undoText = nullptr;
    QAction *m_undo = nullptr;
};

} // namespace quorvel
