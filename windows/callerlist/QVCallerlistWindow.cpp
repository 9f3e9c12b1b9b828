#include "QVCallerlistWindow.h"

#include "CallDateFormatter.h"
#include "CallListColumns.h"
#include "CallListDelegate.h"
#include "CallListModel.h"
#include "CallerlistDetailsPane.h"
#include "CallerlistPrinting.h"
#include "CallerlistRoles.h"
#include "CallerlistSheets.h"
#include "CallerlistToolbar.h"
#include "CallinglistMethods.h"
#include "CompiledDateFormat.h"
#include "DesktopAccess.h"
#include "FontScale.h"
#include "GradientSideView.h"
#include "GradientTableView.h"
#include "IPhoneTableView.h"
#include "LocalizedStrings.h"
#include "OutsideText.h"
#include "QVBadgeCell.h"
#include "QVCallinglistDataSource.h"
#include "QVErrorView.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "QueryIndicator.h"
#include "QVSmartListController.h"
#include "SheetDialogs.h"
#include "SideTableModel.h"
#include "VoicemailFaxView.h"
#include "UserDefaults.h"
#include "WindowKeys.h"
#include "WindowPlacement.h"
#include "ui_NewCallerlist.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVarLengthArray>
#include <QHBoxLayout>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace quorvel {

QVCallerlistWindow::QVCallerlistWindow(QVCallinglistDataSource &source, QWidget *parent)
    : QMainWindow(parent), m_source(source), m_ui(std::make_unique<Ui::NewCallerlist>())
{
    DesktopAccess::install();
    m_ui->setupUi(this);
    setWindowTitle(tr_(QStringLiteral("callerlistWindowTitle")));
    m_ui->listSearch->setPlaceholderText(tr_(QStringLiteral("callerlistSearch")));
    m_ui->listSearch->setAccessibleName(tr_(QStringLiteral("callerlistSearch")));
    m_ui->refreshTitle->setText(tr_(QStringLiteral("callerlistLastImport")));
    // The spinner takes the place the interface file gives it, at the size it has there; it is
    // never hidden, so a query changes nothing in the search bar's layout.
    QProgressBar *placeholder = m_ui->progressList;
    m_queryIndicator = new QueryIndicator(placeholder->parentWidget());
    m_queryIndicator->setObjectName(QStringLiteral("progressList"));
    m_queryIndicator->setFixedSize(placeholder->sizeHint().boundedTo(placeholder->maximumSize()));
    delete m_ui->searchBar->replaceWidget(placeholder, m_queryIndicator);
    delete placeholder;
    m_ui->progressList = nullptr;
    m_ui->splitter->setStretchFactor(0, 0);
    m_ui->splitter->setStretchFactor(1, 1);
    m_ui->splitter->setSizes({ 200, 780 });

    GradientTableView *side = m_ui->sideTable;
    // The side table lies on the side panel's gradient, which follows the window's focus.
    auto *sidePanel = new GradientSideView;
    sidePanel->setObjectName(QStringLiteral("sidePanel"));
    m_ui->splitter->replaceWidget(0, sidePanel);
    auto *sideLayout = new QVBoxLayout(sidePanel);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(side);
    side->setPaintsBackground(false);
    side->setAccessibleName(tr_(QStringLiteral("accessibleLists")));
    side->setModel(source.sideTableModel());
    side->setItemDelegateForColumn(SideTableModel::Counter, new QVBadgeCell(side));
    side->horizontalHeader()->setSectionResizeMode(SideTableModel::Icon, QHeaderView::Fixed);
    side->horizontalHeader()->setSectionResizeMode(SideTableModel::Title, QHeaderView::Stretch);
    side->horizontalHeader()->setSectionResizeMode(SideTableModel::Counter, QHeaderView::Fixed);
    side->setColumnWidth(SideTableModel::Icon, std::max(28, iconSideForFont(side->font()) + 12));
    side->setMenuProvider([this](int row) { return m_source.sideMenuForRow(row); },
        [this](CallerlistAction action, int row) { m_source.triggerSideAction(action, row); });
    connect(side->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &QVCallerlistWindow::sideSelectionChanged);
    // A double click on a smart list edits it.
    connect(side, &QAbstractItemView::doubleClicked, this,
        [this](const QModelIndex &index) { m_source.triggerSideAction(CallerlistAction::EditSmartList, index.row()); });
    connect(
        source.sideTableModel(), &QAbstractItemModel::modelReset, this, [this] { selectSideRow(m_source.selCLGrp()); });
    // The titles are of the current language; a smart list may come or go.
    connect(source.sideTableModel(), &QAbstractItemModel::modelReset, this, [this] {
        fitSideCounterColumn();
        fitSideTableToTitles();
    });
    // A count may outgrow its badge's room (a million calls has seven digits).
    connect(source.sideTableModel(), &QAbstractItemModel::dataChanged, this, [this] {
        if (fitSideCounterColumn())
            fitSideTableToTitles();
    });
    fitSideCounterColumn();
    fitSideTableToTitles();

    IPhoneTableView *list = m_ui->tview;
    list->setModel(source.callListModel());
    list->setAccessibleName(tr_(QStringLiteral("accessibleCalls")));
    // A new page is laid out at once, not at the view's next turn of the event loop: drawn once,
    // instead of once before and once after its scroll range is set.
    connect(source.callListModel(), &QAbstractItemModel::modelReset, list, &QAbstractItemView::doItemsLayout);
    connect(source.callListModel(), &CallListModel::rowsReplaced, list, &QAbstractItemView::doItemsLayout);
    // Several calls may be selected (deleted together); the details pane shows the clicked one.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fitListColumns();
    list->setMenuProvider([this](int row) { return m_source.contextMenuForRow(row); },
        [this](CallerlistAction action, int row) { m_source.triggerListAction(action, row); });
    connect(list, &QAbstractItemView::clicked, this, &QVCallerlistWindow::listClicked);
    connect(list, &IPhoneTableView::pinnedRowClicked, this, &QVCallerlistWindow::listClicked);
    showSavedSortOrder();
    connect(
        list->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, &QVCallerlistWindow::sortIndicatorChanged);

    connect(m_ui->listSearch, &QLineEdit::textChanged, this,
        [this](const QString &text) { m_source.startListSearch(text); });

    connect(&source, &QVCallinglistDataSource::sideRowSelected, this, &QVCallerlistWindow::selectSideRow);
    connect(&source, &QVCallinglistDataSource::searchTextReset, this, [this] {
        const QSignalBlocker block(m_ui->listSearch);
        m_ui->listSearch->clear();
    });
    connect(&source, &QVCallinglistDataSource::searchEnabledChanged, m_ui->listSearch, &QWidget::setEnabled);
    connect(&source, &QVCallinglistDataSource::matchTextChanged, m_ui->matchField, &QLabel::setText);
    connect(&source, &QVCallinglistDataSource::queryingChanged, m_queryIndicator, &QueryIndicator::setRunning);
    connect(&source, &QVCallinglistDataSource::refreshDateChanged, this, &QVCallerlistWindow::showRefreshDate);
    showRefreshDate(source.refreshDate());
    connect(&source, &QVCallinglistDataSource::storeOpened, this, [this] { showRefreshDate(m_source.refreshDate()); });
    connect(&source, &QVCallinglistDataSource::fetchProblemChanged, this, &QVCallerlistWindow::showFetchProblem);
    showFetchProblem(source.fetchProblem());
    connect(&source, &QVCallinglistDataSource::storeCheckChanged, this,
        [this] { showFetchProblem(m_source.fetchProblem()); });
    connect(&source, &QVCallinglistDataSource::listScrolledToTop, list, &QAbstractItemView::scrollToTop);
    connect(&source, &QVCallinglistDataSource::listDeselected, list, &QAbstractItemView::clearSelection);
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &QVCallerlistWindow::listSelectionChanged);
    connect(&source, &QVCallinglistDataSource::searchTextSet, this, [this](const QString &text) {
        const QSignalBlocker block(m_ui->listSearch);
        m_ui->listSearch->setText(text);
    });

    m_toolbar = new CallerlistToolbar(source, this);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    connect(m_toolbar, &CallerlistToolbar::widthsChanged, this, &QVCallerlistWindow::fitMinimumWidth);
    fitMinimumWidth();
    connect(m_toolbar, &CallerlistToolbar::printRequested, this, &QVCallerlistWindow::printCallinglist);
    // The sheets work on the store: a store still being checked brings them when it opens.
    const auto makeSheets = [this] {
        if (m_sheets || !m_source.store())
            return;
        m_sheets = new CallerlistSheets(m_source, this);
        m_sheets->attach(*m_toolbar);
        m_source.setEditSmartList([window = QPointer<QVCallerlistWindow>(this)](const SmartListRow &list) {
            if (window)
                QVSmartListController::editSmartList(window, *window->m_source.store(), list);
        });
    };
    if (source.store())
        makeSheets();
    else
        connect(&source, &QVCallinglistDataSource::storeOpened, this, makeSheets, Qt::SingleShotConnection);
    // Whatever changes the shown list or the selection changes what the items may do.
    connect(&source, &QVCallinglistDataSource::sideRowSelected, m_toolbar, &CallerlistToolbar::validate);
    connect(&source, &QVCallinglistDataSource::listDeselected, m_toolbar, &CallerlistToolbar::validate);
    connect(source.callListModel(), &QAbstractItemModel::modelReset, m_toolbar, &CallerlistToolbar::validate);
    connect(source.callListModel(), &CallListModel::rowsReplaced, m_toolbar, &CallerlistToolbar::validate);
    connect(source.voicemailFax(), &VoicemailFaxView::deletingChanged, m_toolbar, &CallerlistToolbar::validate);
    connect(&source, &QVCallinglistDataSource::deleteFailed, this, &QVCallerlistWindow::showDeleteFailure);
    connect(&source, &QVCallinglistDataSource::callsDeleteFailed, this, [this](const QString &text) {
        SheetDialogs::showFailure(this, windowTitle(), text, QStringLiteral("deleteFailure"));
    });

    // A deleted call can be put back: the bar over the list says what went, with its Undo.
    m_undoBar = new QWidget(m_ui->listPane);
    m_undoBar->setObjectName(QStringLiteral("undoBar"));
    auto *undoLayout = new QHBoxLayout(m_undoBar);
    undoLayout->setContentsMargins(6, 2, 6, 2);
    m_undoText = new QLabel(m_undoBar);
    m_undoText->setTextFormat(Qt::PlainText);
    m_undo = new QAction(tr_(QStringLiteral("undoDelete")), this);
    m_undo->setShortcut(QKeySequence::Undo);
    m_undo->setEnabled(false);
    addAction(m_undo);
    auto *undoButton = new QToolButton(m_undoBar);
    undoButton->setDefaultAction(m_undo);
    undoButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    undoLayout->addWidget(m_undoText, 1);
    undoLayout->addWidget(undoButton);
    m_ui->listLayout->insertWidget(m_ui->listLayout->indexOf(list), m_undoBar);
    m_undoBar->setVisible(false);
    connect(m_undo, &QAction::triggered, &source, &QVCallinglistDataSource::undoDelete);
    connect(&source, &QVCallinglistDataSource::undoDeleteChanged, this, &QVCallerlistWindow::showUndo);
    source.setConfirmDelete([this](int calls) { return confirmDelete(calls); });

    m_details = new CallerlistDetailsPane(source, m_ui->listPane);
    m_ui->listLayout->insertWidget(m_ui->listLayout->indexOf(list) + 1, m_details);
    m_details->setVisible(source.isDetailsViewShown());
    connect(&source, &QVCallinglistDataSource::detailsViewChanged, m_details, &QWidget::setVisible);

    m_errorView = new QVErrorView(list);
    connect(source.voicemailFax(), &VoicemailFaxView::errorViewChanged, m_errorView, [this, &source](bool shown) {
        m_errorView->setReason(source.voicemailFax()->errorReason());
        m_errorView->setVisible(shown);
    });

    m_ui->menubar->hide();

    // The keyboard's ways: Find to the search field, Escape empties it (and then closes), the
    // call-back key wherever the focus is, even with the toolbar's Call item taken away.
    WindowKeys::findGoesTo(this, m_ui->listSearch);
    WindowKeys::clearOnEscape(m_ui->listSearch);
    WindowKeys::closeWithKeys(this);
    QAction *callBack = m_toolbar->actionFor(ToolbarItem::Call);
    callBack->setShortcut(callBackShortcut());
    callBack->setToolTip(callBack->toolTip() + QStringLiteral(" (")
        + callBackShortcut().toString(QKeySequence::NativeText) + QLatin1Char(')'));
    addAction(callBack);
    WindowPlacement::keepGeometry(this, QStringLiteral("CallerList"));
}

QVCallerlistWindow::~QVCallerlistWindow() = default;

GradientTableView *QVCallerlistWindow::sideTable() const
{
    return m_ui->sideTable;
}

IPhoneTableView *QVCallerlistWindow::listTable() const
{
    return m_ui->tview;
}

QLineEdit *QVCallerlistWindow::searchField() const
{
    return m_ui->listSearch;
}

QLabel *QVCallerlistWindow::matchField() const
{
    return m_ui->matchField;
}

QueryIndicator *QVCallerlistWindow::progressList() const
{
    return m_queryIndicator;
}

QLabel *QVCallerlistWindow::refreshDateField() const
{
    return m_ui->refreshDate;
}

QLabel *QVCallerlistWindow::refreshTimeField() const
{
    return m_ui->refreshTime;
}

void QVCallerlistWindow::setSharedMenus(const CallerlistSharedMenus &menus)
{
    QMenuBar *bar = m_ui->menubar;
    bar->clear();
    QMenu *file = menus.application ? menus.application : new QMenu(tr_(QStringLiteral("menuFile")), bar);
    bar->addMenu(file);
    auto *addSmartList = new QAction(tr_(QStringLiteral("addSmartList")), file);
    connect(addSmartList, &QAction::triggered, this, [this] { m_source.addSmartList(); });
    const QList<QAction *> shared = file->actions();
    file->insertAction(shared.isEmpty() ? nullptr : shared.constFirst(), addSmartList);
    if (!shared.isEmpty())
        file->insertSeparator(shared.constFirst());
    connect(file, &QMenu::aboutToShow, addSmartList,
        [this, addSmartList] { addSmartList->setEnabled(m_source.canEditSmartLists()); });
    if (menus.latestCalls)
        bar->addMenu(menus.latestCalls);
    QMenu *router = bar->addMenu(tr_(QStringLiteral("menuRouter")));
    for (QMenu *submenu : { menus.locations, menus.extensions }) {
        if (submenu)
            router->addMenu(submenu);
    }
    router->addSeparator();
    for (QAction *action : { menus.wlan, menus.callMonitor, menus.remote }) {
        if (action)
            router->addAction(action);
    }
    bar->show();
}

void QVCallerlistWindow::openCallinglistWindow()
{
    m_source.openCallinglistWindow();
    show();
    raise();
    activateWindow();
}

int QVCallerlistWindow::sideTableWidthForTitles() const
{
    const GradientTableView *side = m_ui->sideTable;
    QAbstractItemModel *model = side->model();
    // The chosen row is drawn in bold: measured so, no title is cut when chosen either.
    QFont bold = side->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // A smart list may have any name: past this width it is cut, as the list's own cells are.
    const int longestShown = 320;
    int widest = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString title = model->index(row, SideTableModel::Title).data().toString();
        widest = qMax(widest, qMin(metrics.horizontalAdvance(title), longestShown));
    }
    const int textMargin = side->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, side) + 1;
    return side->columnWidth(SideTableModel::Icon) + widest + 2 * textMargin + 6
        + side->columnWidth(SideTableModel::Counter) + 2 * side->frameWidth();
}

QList<int> QVCallerlistWindow::listColumnWidths() const
{
    using namespace CallListColumns;
    const IPhoneTableView *list = m_ui->tview;
    const QHeaderView *header = list->horizontalHeader();
    // What the widest cells commonly hold: a call's date in the rows' own form, a full number,
    // a long name of an extension, a line with its kind before the number, a long call (the
    // router writes hours and minutes).
    const QDateTime widestDay(QDate(2026, 12, 28), QTime(22, 58));
    const QStringList samples { QString(), CallDateFormatter::formatCallDate(widestDay), QString(),
        QStringLiteral("+49 30 12345678"), QStringLiteral("Anrufbeantworter"),
        QStringLiteral("Internet: 030 12345678"), QStringLiteral("10:00") };
    const QFontMetrics cells(list->font());
    const int cellMargin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1) + 6;
    QList<int> widths;
    for (int column = 0; column < Count; ++column) {
        const int title = header->sectionSizeHint(column);
        const int content = samples.value(column).isEmpty() ? 0 : cells.horizontalAdvance(samples.value(column)) + cellMargin;
        // The picture column keeps its picture's width (growing with the rows' text), the name
        // room for a common full name in the list's font and the mark of a memo before it.
        const int least = column == CallStateImage ? std::max(28, cells.height() + cellMargin)
            : column == Name ? cells.horizontalAdvance(QStringLiteral("Erika Mustermann")) + cellMargin + cells.height() + 4
                             : 0;
        widths.append(std::max({ least, title, content }));
    }
    return widths;
}

void QVCallerlistWindow::fitListColumns()
{
    // Every column as wide as its title and its usual content in this language; the name takes
    // what is left, so no column is clipped while another has room to spare.
    IPhoneTableView *list = m_ui->tview;
    QHeaderView *header = list->horizontalHeader();
    const QList<int> widths = listColumnWidths();
    header->setStretchLastSection(false);
    for (int column = 0; column < widths.size(); ++column) {
        if (column == CallListColumns::Name)
            continue;
        list->setColumnWidth(column, widths.at(column));
    }
    header->setMinimumSectionSize(std::min(header->minimumSectionSize(), 28));
    // The name takes the width the others leave, down to its least (the list scrolls sideways
    // then, rather than cut every name short).
    header->setSectionResizeMode(CallListColumns::Name, QHeaderView::Fixed);
    m_nameLeast = widths.at(CallListColumns::Name);
    list->viewport()->installEventFilter(this);
    connect(header, &QHeaderView::sectionResized, this, [this](int column) {
        if (column != CallListColumns::Name)
            fitNameColumn();
    });
    fitNameColumn();
    // The first page shows what this router really writes (its extensions' names, its lines):
    // the columns are fitted to it once, so that the name gets what they leave.
    connect(m_source.callListModel(), &QAbstractItemModel::modelReset, this, &QVCallerlistWindow::fitListColumnsToPage);
    // More calls loaded: only their rows are measured.
    connect(m_source.callListModel(), &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex &, int first, int last) { fitListColumnsToRows(first, last + 1); });
}

void QVCallerlistWindow::fitListColumnsToPage()
{
    const QAbstractItemModel *model = m_ui->tview->model();
    fitListColumnsToRows(0, model ? std::min(model->rowCount(), 200) : 0);
}

namespace {

// The widest text a date form writes in a font: a call's date takes that width whichever day
// it is, so that the dates need neither be written nor measured one by one. Every month and
// every weekday in the morning and the evening, each digit as the font's widest one.
int widestDateWidth(const CompiledDateFormat &format, const QFontMetrics &metrics)
{
    QSet<QString> forms;
    for (int month = 1; month <= 12; ++month) {
        // The 22nd to the 28th: two digits, and the seven weekdays.
        for (int day = 22; day <= 28; ++day) {
            for (const int hour : { 10, 22 })
                forms.insert(format.format(QDateTime(QDate(2026, month, day), QTime(hour, 58))));
        }
    }
    // The widest of the ten digits of each digit's script, by the script's zero.
    QHash<char16_t, QChar> widestDigits;
    const auto widestDigit = [&](QChar c) {
        const char16_t zero = char16_t(c.unicode() - c.digitValue());
        auto found = widestDigits.constFind(zero);
        if (found == widestDigits.constEnd()) {
            QChar best(zero);
            for (char16_t digit = zero + 1; digit < zero + 10; ++digit) {
                if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(best))
                    best = QChar(digit);
            }
            found = widestDigits.insert(zero, best);
        }
        return *found;
    };
    QSet<QString> measured;
    int widest = 0;
    for (QString form : std::as_const(forms)) {
        for (QChar &c : form) {
            if (c.digitValue() >= 0)
                c = widestDigit(c);
        }
        if (!measured.contains(form)) {
            widest = std::max(widest, metrics.horizontalAdvance(form));
            measured.insert(form);
        }
    }
    return widest;
}

using NumberAdvances = std::array<qreal, 128>;

// The advances of the characters of numbers and durations in a font; 0 for any other character.
NumberAdvances numberAdvances(const QFontMetricsF &metrics)
{
    NumberAdvances advances {};
    for (const char16_t c : u"0123456789+-*#:()/. ")
        if (c != 0)
            advances[c] = metrics.horizontalAdvance(QChar(c));
    return advances;
}

// Whether a text of number characters cannot be wider than room: a text is measured as the sum of
// its characters' advances, rounded (number characters have no kerning between them). Any other
// character answers false.
bool fitsWithin(const QString &text, int room, const NumberAdvances &advances)
{
    qreal width = 0;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code >= advances.size() || advances[code] <= 0)
            return false;
        width += advances[code];
    }
    return !text.isEmpty() && qRound(width) <= room;
}

// The same for a text as UTF-8 (number characters are one byte each); a null view answers false.
bool fitsWithin(QByteArrayView utf8, int room, const NumberAdvances &advances)
{
    qreal width = 0;
    for (const char c : utf8) {
        const auto code = static_cast<unsigned char>(c);
        if (code >= advances.size() || advances[code] <= 0)
            return false;
        width += advances[code];
    }
    return !utf8.isEmpty() && qRound(width) <= room;
}

// A call's text of a column the fit measures, as the list shows it.
const QString *callText(const CallinglistRow &call, int column)
{
    switch (column) {
    case CallListColumns::Number:
        return &call.phoneNumber;
    case CallListColumns::Extension:
        return &call.extension;
    case CallListColumns::Line:
        return &call.line;
    case CallListColumns::Duration:
        return &call.duration;
    default:
        return nullptr;
    }
}

// Where a call of a page that holds its texts keeps the text of a column the fit measures.
std::optional<CallinglistRow::Text> heldTextOf(int column)
{
    switch (column) {
    case CallListColumns::Number:
        return CallinglistRow::PhoneNumber;
    case CallListColumns::Extension:
        return CallinglistRow::Extension;
    case CallListColumns::Line:
        return CallinglistRow::Line;
    case CallListColumns::Duration:
        return CallinglistRow::Duration;
    default:
        return std::nullopt;
    }
}

} // namespace

void QVCallerlistWindow::fitListColumnsToRows(int first, int end)
{
    using namespace CallListColumns;
    IPhoneTableView *list = m_ui->tview;
    const QAbstractItemModel *model = list->model();
    if (!model || model->rowCount() == 0 || !list->isVisible())
        return;
    // Each location's router writes its own extensions' names and lines: its first page fits the
    // columns anew (wider or narrower); later pages of it only widen them, so a list with longer
    // texts is not clipped. A column the user sized is left as it is.
    const auto current = QVPreferencesManager::sharedManager().currentPreferences();
    const QString location = current ? current->activeProfile() : QString();
    const bool newLocation = location != m_columnsFitLocation;
    m_columnsFitLocation = location;
    if (newLocation && first > 0) {
        // More rows of another location's list: fitted to its whole list instead.
        first = 0;
        end = std::min(model->rowCount(), 200);
    }
    end = std::min(end, model->rowCount());
    // Measuring a text means shaping it, which costs more than everything else a page does. Since
    // the columns only widen, a text measured before (for this location, in this font) cannot
    // widen them again: only texts new to a column are measured.
    if (newLocation || list->font() != m_measuredFont) {
        m_measuredFont = list->font();
        for (QSet<QString> &texts : m_measuredTexts)
            texts.clear();
        m_dateForms.clear();
        m_numberAdvances = numberAdvances(QFontMetricsF(m_measuredFont));
    }
    const QHeaderView *header = list->horizontalHeader();
    // The titles' widths (the sort indicator's place included) are measured again only when a
    // title, the sorted column or the header's font changed.
    QStringList titles;
    for (int column = 0; column < Count; ++column)
        titles << model->headerData(column, Qt::Horizontal).toString();
    if (titles != m_measuredTitles || header->sortIndicatorSection() != m_measuredSortColumn
        || header->font() != m_measuredHeaderFont) {
        m_measuredTitles = titles;
        m_measuredSortColumn = header->sortIndicatorSection();
        m_measuredHeaderFont = header->font();
        for (int column = 0; column < Count; ++column)
            m_titleWidths[std::size_t(column)] = header->sectionSizeHint(column);
    }
    const QFontMetrics cells(list->font());
    const int cellMargin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1) + 6;
    // The rows' texts are the source's own, read without going through the model's values: each
    // row's call is found once for all columns, and a stored call's texts are read as the bytes
    // its page holds.
    const int rows = std::max(end - first, 0);
    QVarLengthArray<bool, 200> groupRow(rows);
    QVarLengthArray<const CallinglistRow *, 200> calls(rows);
    for (int row = first; row < end; ++row) {
        groupRow[row - first] = m_source.isGroupRow(row);
        calls[row - first] = groupRow[row - first] ? nullptr : m_source.callRowAt(row);
    }
    const CallerlistPage &page = m_source.page();
    // A stored call's date is as wide as its form's widest date: neither written nor measured.
    const std::shared_ptr<const CompiledDateFormat> dateForm = m_source.listDateFormat();
    for (const int column : { Date, Number, Extension, Line, Duration }) {
        const int shown = list->columnWidth(column);
        if (m_fittedWidths.contains(column) && m_fittedWidths.value(column) != shown)
            continue;
        QSet<QString> &measured = m_measuredTexts[std::size_t(column)];
        // Forgetting only means measuring again: a long history's texts are not all kept.
        if (measured.size() > 4000)
            measured.clear();
        // ("Show more calls" in the date column needs no room there: it runs on over the row.)
        // Later pages of a location only widen a column: what it has is where they start, so
        // that a text no wider is passed over at once.
        int widest = newLocation ? m_titleWidths[std::size_t(column)] : std::max(m_titleWidths[std::size_t(column)], shown);
        bool formedDates = false;
        // A location's few lines and extensions are shared texts: mostly one of the last few
        // rows'.
        std::array<QString, 4> recent;
        std::size_t nextRecent = 0;
        std::array<QByteArrayView, 4> recentHeld;
        std::size_t nextRecentHeld = 0;
        const std::optional<CallinglistRow::Text> heldColumn = heldTextOf(column);
        for (int row = first; row < end; ++row) {
            if (groupRow[row - first])
                continue;
            const CallinglistRow *call = calls[row - first];
            if (column == Date && dateForm && call && call->dateText.isNull()) {
                formedDates = true;
                continue;
            }
            // A number or a duration that cannot be wider than the column is not looked up, nor
            // made from the bytes the page holds.
            const QByteArrayView held
                = call && call->textsHeld && heldColumn ? page.heldUtf8(*call, *heldColumn) : QByteArrayView();
            if (fitsWithin(held, widest - cellMargin, m_numberAdvances))
                continue;
            // The same bytes as a text of one of the last few rows: that one was seen to.
            if (!held.isNull()) {
                if (std::any_of(recentHeld.cbegin(), recentHeld.cend(), [&held](QByteArrayView seen) {
                        return !seen.isNull() && seen.size() == held.size()
                            && std::memcmp(seen.data(), held.data(), std::size_t(held.size())) == 0;
                    }))
                    continue;
                recentHeld[nextRecentHeld++ % recentHeld.size()] = held;
            }
            // A stored call's texts are read where they are kept, without copies.
            QString fetched;
            const QString *kept = call && column != Date && !call->textsHeld ? callText(*call, column) : nullptr;
            if (!kept) {
                fetched = m_source.listText(row, column);
                kept = &fetched;
            }
            const QString &text = *kept;
            // A number or a duration that cannot be wider than the column is not looked up.
            if (fitsWithin(text, widest - cellMargin, m_numberAdvances))
                continue;
            if (std::any_of(recent.cbegin(), recent.cend(), [&text](const QString &seen) { return text.isSharedWith(seen); })
                || measured.contains(text))
                continue;
            recent[nextRecent++ % recent.size()] = text;
            widest = std::max(widest, cells.horizontalAdvance(OutsideText::shown(text)) + cellMargin);
            measured.insert(text);
        }
        if (formedDates)
            widest = std::max(widest, dateFormWidth(dateForm, cells) + cellMargin);
        const int width = newLocation ? widest : std::max(widest, shown);
        list->setColumnWidth(column, width);
        m_fittedWidths.insert(column, width);
    }
}

int QVCallerlistWindow::dateFormWidth(const std::shared_ptr<const CompiledDateFormat> &form, const QFontMetrics &metrics)
{
    // Kept with the form (which stays alive with it), until the font changes.
    for (const auto &[kept, width] : m_dateForms) {
        if (kept == form)
            return width;
    }
    const int width = widestDateWidth(*form, metrics);
    m_dateForms.emplace_back(form, width);
    return width;
}

void QVCallerlistWindow::fitNameColumn()
{
    IPhoneTableView *list = m_ui->tview;
    const QHeaderView *header = list->horizontalHeader();
    int others = 0;
    for (int column = 0; column < header->count(); ++column) {
        if (column != CallListColumns::Name && !header->isSectionHidden(column))
            others += header->sectionSize(column);
    }
    const int width = std::max(m_nameLeast, list->viewport()->width() - others);
    if (header->sectionSize(CallListColumns::Name) != width)
        list->setColumnWidth(CallListColumns::Name, width);
}

void QVCallerlistWindow::fitMinimumWidth()
{
    const QScreen *screen = WindowPlacement::screenForWindow(this);
    const QMargins frame = WindowPlacement::expectedFrameMargins();
    const int room = screen ? screen->availableGeometry().width() - frame.left() - frame.right() : QWIDGETSIZE_MAX;
    const int layoutLeast = layout() ? layout()->minimumSize().width() : 0;
    setMinimumWidth(std::min(std::max(layoutLeast, m_toolbar->iconOnlyWidth()), room));
}

bool QVCallerlistWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->tview->viewport() && event->type() == QEvent::Resize)
        fitNameColumn();
    return QMainWindow::eventFilter(watched, event);
}

bool QVCallerlistWindow::fitSideCounterColumn()
{
    GradientTableView *side = m_ui->sideTable;
    const QFontMetricsF metrics(QVBadgeCell::badgeFont(side->font()));
    // Room for three digits at least, so that the usual counts do not move the titles.
    int widest = QVBadgeCell::badgeWidth(999, metrics);
    const QAbstractItemModel *model = side->model();
    for (int row = 0; row < model->rowCount(); ++row)
        widest = std::max(widest, QVBadgeCell::badgeWidth(model->index(row, SideTableModel::Counter).data(BadgeCountRole).toInt(), metrics));
    const int width = std::max(52, widest + 10);
    if (side->columnWidth(SideTableModel::Counter) == width)
        return false;
    side->setColumnWidth(SideTableModel::Counter, width);
    return true;
}

void QVCallerlistWindow::fitSideTableToTitles()
{
    GradientTableView *side = m_ui->sideTable;
    const int needed = sideTableWidthForTitles();
    side->setMinimumWidth(needed);
    QList<int> sizes = m_ui->splitter->sizes();
    if (sizes.size() == 2 && sizes.first() < needed) {
        sizes[1] = qMax(0, sizes[1] - (needed - sizes[0]));
        sizes[0] = needed;
        m_ui->splitter->setSizes(sizes);
    }
}

void QVCallerlistWindow::selectSideRow(int row)
{
    // Chosen by the controller: nothing is asked back.
    m_selectingByCode = true;
    GradientTableView *side = m_ui->sideTable;
    if (row >= 0 && row < side->model()->rowCount())
        side->selectRow(row);
    else
        side->clearSelection();
    m_selectingByCode = false;
    side->viewport()->update();
}

void QVCallerlistWindow::sideSelectionChanged()
{
    if (m_selectingByCode)
        return;
    const int row = m_ui->sideTable->selectedRow();
    if (row < 0 || row == m_source.selCLGrp())
        return;
    if (!m_source.chooseSideRow(row))
        selectSideRow(m_source.selCLGrp());
    m_ui->sideTable->viewport()->update();
}

void QVCallerlistWindow::listClicked(const QModelIndex &index)
{
    // Rows that can be selected are chosen when they are; the others (the paging row) here.
    if (index.isValid() && !(index.flags() & Qt::ItemIsSelectable))
        m_source.chooseListRow(index.row());
}

void QVCallerlistWindow::listSelectionChanged(const QItemSelection &selected)
{
    const QItemSelectionModel *selection = m_ui->tview->selectionModel();
    QList<int> rows;
    for (const QModelIndex &index : selection->selectedRows())
        rows << index.row();
    m_source.setSelectedListRows(rows);
    if (rows.isEmpty()) {
        m_source.toogleDetailsView(-1);
    } else if (!selected.isEmpty()) {
        // A newly selected row, by mouse or keys, fills the details pane.
        const QModelIndex current = selection->currentIndex();
        const int row = current.isValid() && selection->isRowSelected(current.row()) ? current.row()
                                                                                     : selected.indexes().first().row();
        m_source.chooseListRow(row);
    }
    m_toolbar->validate();
}

void QVCallerlistWindow::printCallinglist()
{
    CallerlistPrinting::printCallinglist(m_source, this);
}

void QVCallerlistWindow::sortIndicatorChanged(int section, Qt::SortOrder order)
{
    if (!m_source.sortListBy(CallListColumns::identifier(section), order == Qt::AscendingOrder))
        showSavedSortOrder();
}

void QVCallerlistWindow::showSavedSortOrder()
{
    // The saved [identifier, ascending]; by date, newest first, without one.
    const QVariantList saved = UserDefaults::standard().value(CallinglistMethods::sortOrderingKey).toList();
    int column = CallListColumns::columnForIdentifier(saved.value(0).toString());
    Qt::SortOrder order = saved.value(1).toBool() ? Qt::AscendingOrder : Qt::DescendingOrder;
    if (column < 0) {
        column = CallListColumns::Date;
        order = Qt::DescendingOrder;
    }
    const QSignalBlocker block(m_ui->tview->horizontalHeader());
    m_ui->tview->horizontalHeader()->setSortIndicator(column, order);
}

void QVCallerlistWindow::showDeleteFailure(const QString &reason)
{
    // The list is read again behind it.
    SheetDialogs::showFailure(this, windowTitle(), tr_(QStringLiteral("deleteFailed")) + QStringLiteral("\n\n") + reason,
        QStringLiteral("deleteFailure"));
}

void QVCallerlistWindow::showUndo(const QString &text)
{
    m_undoText->setText(text);
    m_undo->setEnabled(!text.isEmpty());
    m_undoBar->setVisible(!text.isEmpty());
}

bool QVCallerlistWindow::confirmDelete(int calls)
{
    QMessageBox box(QMessageBox::Question, windowTitle(), tr_(QStringLiteral("deleteCallsQuestion")).arg(calls),
        QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("deleteQuestion"));
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(tr_(QStringLiteral("deleteCallsInfo")));
    QPushButton *remove = box.addButton(tr_(QStringLiteral("deleteCallsButton")), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(tr_(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == remove;
}

void QVCallerlistWindow::showFetchProblem(const QString &problem)
{
    // The store's check comes first: the list is empty until it is done.
    if (m_source.isStoreBeingChecked()) {
        m_ui->fetchProblem->setText(tr_(QStringLiteral("storeBeingChecked")));
        m_ui->fetchProblem->setVisible(true);
        return;
    }
    m_ui->fetchProblem->setText(problem.isEmpty() ? QString() : tr_(QStringLiteral("callListNotFetched")) + QStringLiteral(": ") + problem);
    m_ui->fetchProblem->setVisible(!problem.isEmpty());
}

QLabel *QVCallerlistWindow::fetchProblemField() const
{
    return m_ui->fetchProblem;
}

void QVCallerlistWindow::showRefreshDate(const QDateTime &date)
{
    // Until the store is open (or while it is checked) the last import is not known: nothing
    // rather than "never".
    const bool known = m_source.store() != nullptr;
    m_ui->refreshTitle->setVisible(known);
    m_ui->refreshDate->setVisible(known);
    m_ui->refreshTime->setVisible(known);
    if (!date.isValid()) {
        m_ui->refreshDate->setText(tr_(QStringLiteral("lastLoadNever")));
        m_ui->refreshTime->clear();
        return;
    }
    // The date and time of the list rows, so that the last import reads as the calls do.
    const QString pattern = CallDateFormatter::callDatePattern();
    const QLocale locale;
    m_ui->refreshDate->setText(locale.toString(date.toLocalTime(), CallDateFormatter::datePartOf(pattern)));
    m_ui->refreshTime->setText(locale.toString(date.toLocalTime(), CallDateFormatter::timePartOf(pattern)));
}

} // namespace quorvel
