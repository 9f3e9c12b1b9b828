#include "QVCallmonitorWindow.h"

#include "AddContactSheet.h"
#include "DesktopAccess.h"
#include "FontScale.h"
#include "HoverButtonCell.h"
#include "LocalizedStrings.h"
#include "MemoSheet.h"
#include "PaletteTones.h"
#include "PersonImages.h"
#include "QVCallmonitorController.h"
#include "QVHighlightedTextCell.h"
#include "QVTrackingView.h"
#include "ScrollingTextView.h"
#include "WindowKeys.h"
#include "WindowPlacement.h"
#include "ui_Callmonitor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QLoggingCategory>
#include <QPropertyAnimation>
#include <QTextDocument>

Q_LOGGING_CATEGORY(lcMonitorStacking, "quorvel.windows.monitor")

namespace quorvel {

namespace {

// Icons are made once: the buttons take theirs again with every change of the call.
QIcon monitorIcon(const QString &name)
{
    static QHash<QString, QIcon> icons;
    auto found = icons.constFind(name);
    if (found == icons.cend())
        found = icons.insert(name, QIcon(QStringLiteral(":/monitor/%1.svg").arg(name)));
    return *found;
}

QIcon buttonIcon(const QString &name, const QString &alternate)
{
    static QHash<QString, QIcon> icons;
    const QString key = name + QLatin1Char('|') + alternate;
    auto found = icons.constFind(key);
    if (found != icons.cend())
        return *found;
    QIcon icon(QStringLiteral(":/monitor/%1.svg").arg(name));
    if (!alternate.isEmpty()) {
        const QPixmap pressed = monitorIcon(alternate).pixmap(64, 64);
        icon.addPixmap(pressed, QIcon::Active, QIcon::On);
        icon.addPixmap(pressed, QIcon::Selected);
    }
    return *icons.insert(key, icon);
}

// The details pane's texts: the name large and bold, the sub-line and duration grey, the state
// a little smaller; all in proportion to the desktop's font, whatever its size.
QFont paneFont(qreal scale, bool bold)
{
    QFont font = scaledFont(QApplication::font(), scale);
    font.setBold(bold);
    return font;
}

QString plainToolTip(const QString &text)
{
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text);
}

} // namespace

QVCallmonitorWindow::QVCallmonitorWindow(QVCallmonitorController &controller, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_controller(controller)
    , m_ui(std::make_unique<Ui::Callmonitor>())
{
    DesktopAccess::install();
    m_ui->setupUi(this);
    setWindowTitle(tr_(QStringLiteral("callmonitorTitle")));

    for (QLabel *label : { m_ui->subLineLabel, m_ui->durationLabel })
        label->setFont(paneFont(1.3, false));
    m_ui->stateLabel->setFont(paneFont(1.2, false));
    // The state line carries the own number too; it never widens the window, its tool tip
    // shows what does not fit.
    for (QLabel *label : { m_ui->stateLabel, m_ui->subLineLabel, m_ui->durationLabel }) {
        label->setMinimumWidth(1);
        label->setSizePolicy(QSizePolicy::Expanding, label->sizePolicy().verticalPolicy());
    }

    // Why a call dialled here was not placed: under the details, in the palette's warning tone.
    m_problemLabel = new QLabel(m_ui->headerView);
    m_problemLabel->setObjectName(QStringLiteral("problemLabel"));
    m_problemLabel->setTextFormat(Qt::PlainText);
    m_problemLabel->setWordWrap(true);
    m_problemLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_problemLabel->setContentsMargins(10, 0, 10, 4);
    m_problemLabel->hide();
    m_ui->headerLayout->insertWidget(m_ui->headerLayout->indexOf(m_ui->detailsArea) + 1, m_problemLabel);

    // The panel is drawn in the palette's tones; its texts take the palette's ink, and the
    // engraved shadow its paper. Taken again when the desktop switches between light and dark.
    PaletteTones::followPalette(this, [this] {
        const QPalette tones = palette();
        ScrollingTextView::FontAttributes name;
        name.font = paneFont(1.6, true);
        name.color = PaletteTones::grey(tones, 0, PaletteTones::Surface::Window);
        name.shadowColor = PaletteTones::grey(tones, 1, PaletteTones::Surface::Window);
        name.shadowOffset = QPointF(0, 1);
        m_ui->nameView->setFontAttributes(name);
        // The grey of the sub-line, deepened where needed to read on the panel's middle tone.
        const QColor grey = PaletteTones::separateFrom(PaletteTones::grey(tones, 0.482, PaletteTones::Surface::Window),
            PaletteTones::grey(tones, 0.88, PaletteTones::Surface::Window));
        for (QLabel *label : { m_ui->subLineLabel, m_ui->durationLabel }) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, grey);
            label->setPalette(palette);
        }
        QPalette warning = m_problemLabel->palette();
        warning.setColor(QPalette::WindowText,
            PaletteTones::adapt(tones, QColor(0xb0, 0x20, 0x20), PaletteTones::Surface::Window));
        m_problemLabel->setPalette(warning);
    });

    m_ui->callsTable->setModel(&m_controller.model());
    m_ui->callsTable->setAccessibleName(tr_(QStringLiteral("accessibleCalls")));
    m_ui->callsTable->setItemDelegate(new QVHighlightedTextCell(m_ui->callsTable));
    QHeaderView *header = m_ui->callsTable->horizontalHeader();
    // The titles say which column holds the time a call came and which its duration.
    header->setVisible(true);
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(int(CallmonitorColumn::Party), QHeaderView::Stretch);
    m_ui->callsTable->verticalHeader()->setDefaultSectionSize(std::max(20, m_ui->callsTable->fontMetrics().height() + 4));
    connect(m_ui->callsTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex &current) {
            if (current.isValid() && current.row() != m_controller.currentCall())
                m_controller.selectRow(current.row());
        });
    // A reset drops the selection model's connections to the old rows, not the model itself.
    connect(&m_controller.model(), &QAbstractItemModel::modelReset, this,
        [this] { selectRow(m_controller.currentCall()); });

    m_ui->showContactButton->setIcon(buttonIcon(QStringLiteral("btn_showcontact"), QString()));
    m_ui->addContactButton->setIcon(buttonIcon(QStringLiteral("btn_addcontact"), QString()));
    // The image buttons light up under the pointer with their "_selected" pictures.
    new HoverButtonCell(m_ui->actionButton);
    new HoverButtonCell(m_ui->listToggleButton);
    showListToggle(m_listShown);
    m_ui->autoCloseCheckBox->setText(tr_(QStringLiteral("callmonitorAutoClose")));
    m_ui->memoWindowButton->setText(tr_(QStringLiteral("callmonitorMemo")));
    m_ui->memoWindowButton->setToolTip(tr_(QStringLiteral("newMemo")));
    m_ui->newCallButton->setText(tr_(QStringLiteral("callmonitorDialWindow")));
    m_ui->callinglistButton->setText(tr_(QStringLiteral("callmonitorCallerList")));
    m_ui->closeButton->setText(tr_(QStringLiteral("callmonitorClose")));
    m_ui->minimizeButton->setToolTip(tr_(QStringLiteral("callmonitorMinimize")));
    // Picture buttons are named for a screen reader whether their tool tip says something now
    // or not.
    m_ui->minimizeButton->setAccessibleName(tr_(QStringLiteral("callmonitorMinimize")));
    m_ui->showContactButton->setAccessibleName(tr_(QStringLiteral("showContact")));
    m_ui->addContactButton->setAccessibleName(tr_(QStringLiteral("addcontacttoab")));
    m_ui->listToggleButton->setAccessibleName(tr_(QStringLiteral("accessibleCalls")));

    connect(m_ui->actionButton, &QToolButton::clicked, &m_controller, &QVCallmonitorController::actionButtonClicked);
    connect(m_ui->showContactButton, &QToolButton::clicked, &m_controller, &QVCallmonitorController::openContact);
    connect(m_ui->addContactButton, &QToolButton::clicked, &m_controller, &QVCallmonitorController::openContact);
    connect(m_ui->listToggleButton, &QToolButton::clicked, &m_controller, &QVCallmonitorController::toggleExpanded);
    connect(m_ui->autoCloseCheckBox, &QCheckBox::clicked, &m_controller, &QVCallmonitorController::toggleAutoclose);
    // The bar's memo button writes the memo of the call shown; the memo list is in the gear's menu.
    connect(m_ui->memoWindowButton, &QToolButton::clicked, &m_controller, &QVCallmonitorController::openMemo);
    connect(m_ui->newCallButton, &QToolButton::clicked, &m_controller, &QVCallmonitorController::openNewCallWindow);
    connect(m_ui->callinglistButton, &QToolButton::clicked, &m_controller,
        &QVCallmonitorController::openCallinglistWindow);
    connect(m_ui->closeButton, &QPushButton::clicked, &m_controller, &QVCallmonitorController::closeCallmonitor);
    connect(m_ui->minimizeButton, &QToolButton::clicked, this, &QWidget::showMinimized);
    buildGearMenu();

    connect(&m_controller, &QVCallmonitorController::openRequested, this, &QVCallmonitorWindow::open);
    connect(&m_controller, &QVCallmonitorController::closeRequested, this, [this] {
        m_closing = true;
        close();
        m_closing = false;
    });
    connect(&m_controller, &QVCallmonitorController::detailsChanged, this, &QVCallmonitorWindow::showDetails);
    connect(&m_controller, &QVCallmonitorController::currentRowChanged, this, &QVCallmonitorWindow::selectRow);
    connect(&m_controller, &QVCallmonitorController::expandedChanged, this, &QVCallmonitorWindow::showExpanded);
    connect(&m_controller, &QVCallmonitorController::alwaysOnTopChanged, this, &QVCallmonitorWindow::setAlwaysOnTop);
    connect(&m_controller, &QVCallmonitorController::autoCloseChanged, m_ui->autoCloseCheckBox,
        &QCheckBox::setChecked);
    connect(&m_controller, &QVCallmonitorController::memoSheetOpened, this, &QVCallmonitorWindow::showMemoSheet);
    connect(&m_controller, &QVCallmonitorController::memoSheetClosed, this, [this] {
        if (m_memoSheet)
            m_memoSheet->hide();
    });
    connect(&m_controller, &QVCallmonitorController::contactSheetOpened, this, &QVCallmonitorWindow::showContactSheet);
    connect(&m_controller, &QVCallmonitorController::contactSheetClosed, this, [this] {
        if (m_contactSheet)
            m_contactSheet->hide();
    });
    connect(&m_controller, &QVCallmonitorController::contactNotSaved, this, [this](const QString &message) {
        QMessageBox box(QMessageBox::Warning, tr_(QStringLiteral("addcontacttoab")), message, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    });

    updateHookButtons();
    showDetails();
    fitHeaderToTexts();
    // The list and the spacing above it make up listHeight: the window starts expanded.
    resize(width(), sizeHint().height());
    holdHeight(true);
    WindowKeys::closeWithKeys(this);
    // Its height follows the list toggle; only the place is the user's.
    WindowPlacement::keepGeometry(this, QStringLiteral("CallMonitor"), WindowPlacement::Kept::PositionOnly);
}

QVCallmonitorWindow::~QVCallmonitorWindow() = default;

void QVCallmonitorWindow::updateHookButtons()
{
    m_ui->newCallButton->setVisible(m_controller.hasNewCallWindow());
    m_ui->callinglistButton->setVisible(m_controller.hasCallinglistWindow());
    m_gearItems.memos->setVisible(m_controller.hasMemoWindow());
    m_gearItems.newCall->setVisible(m_controller.hasNewCallWindow());
    m_gearItems.callinglist->setVisible(m_controller.hasCallinglistWindow());
}

void QVCallmonitorWindow::buildGearMenu()
{
    // The gear shows over the panel and offers the bar's commands where the pointer is.
    auto *menu = new QMenu(m_ui->gearButton);
    m_gearItems.autoClose = menu->addAction(tr_(QStringLiteral("callmonitorAutoClose")));
    m_gearItems.autoClose->setCheckable(true);
    menu->addSeparator();
    m_gearItems.memos = menu->addAction(tr_(QStringLiteral("callmonitorMemos")));
    m_gearItems.newCall = menu->addAction(tr_(QStringLiteral("callmonitorDialWindow")));
    m_gearItems.callinglist = menu->addAction(tr_(QStringLiteral("callmonitorCallerList")));
    connect(m_gearItems.autoClose, &QAction::triggered, &m_controller, &QVCallmonitorController::toggleAutoclose);
    connect(m_gearItems.memos, &QAction::triggered, &m_controller, &QVCallmonitorController::openMemoWindow);
    connect(m_gearItems.newCall, &QAction::triggered, &m_controller, &QVCallmonitorController::openNewCallWindow);
    connect(m_gearItems.callinglist, &QAction::triggered, &m_controller,
        &QVCallmonitorController::openCallinglistWindow);
    connect(menu, &QMenu::aboutToShow, this, [this] { m_gearItems.autoClose->setChecked(m_controller.autoClose()); });
    m_ui->gearButton->setMenu(menu);
    // Without its picture the gear is not to be seen at all, its menu arrow included.
    m_ui->gearButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    m_ui->gearButton->setToolTip(tr_(QStringLiteral("detailsMore")));
    // Always to be seen: a button that shows only under the pointer is found by chance, and
    // never from the keyboard.
    m_ui->gearButton->setIcon(QVTrackingView::gearIcon());
}

void QVCallmonitorWindow::showListToggle(bool expanded)
{
    const QIcon list = monitorIcon(QStringLiteral("btn_list"));
    const QIcon selected = monitorIcon(QStringLiteral("btn_list_selected"));
    HoverButtonCell::forButton(m_ui->listToggleButton)->setIcons(expanded ? selected : list, expanded ? list : selected);
}

void QVCallmonitorWindow::open(bool activate, bool fadeIn)
{
    updateHookButtons();
    setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    // No fading where the window system refuses opacity.
    fadeIn = fadeIn && WindowPlacement::programPlacesWindows();
    if (fadeIn && !isVisible())
        setWindowOpacity(0.0);
    m_ui->actionButton->setFocus();
    WindowPlacement::resetToUserSpaceForWindow(this);
    show();
    // Minimised before, it comes back too.
    WindowPlacement::bringUp(this, activate);
    if (fadeIn) {
        if (!m_fade) {
            m_fade = new QPropertyAnimation(this, "windowOpacity", this);
            m_fade->setDuration(250);
        }
        m_fade->stop();
        m_fade->setStartValue(windowOpacity());
        m_fade->setEndValue(1.0);
        m_fade->start();
    } else {
        WindowPlacement::setOpacity(this, 1.0);
    }
}

void QVCallmonitorWindow::closeEvent(QCloseEvent *event)
{
    // Closing by the window manager ends the list as the close button does.
    if (!m_closing && m_controller.isOpen()) {
        m_controller.closeCallmonitor();
        // A memo that could not be stored keeps the window open with its text.
        if (m_controller.isOpen())
            event->ignore();
        else
            event->accept();
        return;
    }
    if (m_fade)
        m_fade->stop();
    QWidget::closeEvent(event);
}

void QVCallmonitorWindow::showDetails()
{
    const CallmonitorDetails &d = m_controller.details();
    PersonImages::setImageForPersonID(d.contactId, m_ui->contactPicture, true);
    const bool hasCall = m_controller.currentCall() >= 0;
    m_ui->addContactButton->setVisible(d.addContactVisible);
    m_ui->addContactButton->setToolTip(d.addContactToolTip);
    m_ui->showContactButton->setEnabled(d.showContactEnabled);
    m_ui->showContactButton->setToolTip(d.showContactToolTip);
    // The kind's picture grows with the desktop's font, drawn at the screen's pixels.
    const int side = iconSideForFont(font());
    m_ui->callStateImage->setFixedSize(side, side);
    if (hasCall) {
        m_ui->callStateImage->setPixmap(
            CallmonitorTableModel::stateIcon(d.callStateImage).pixmap(QSize(side, side), devicePixelRatioF()));
    } else {
        m_ui->callStateImage->clear();
    }
    m_ui->callStateImage->setToolTip(d.callStateToolTip);
    m_ui->callStateImage->setAccessibleName(hasCall ? d.callStateToolTip : QString());
    const QString name = hasCall ? d.name : QString();
    m_ui->nameView->setToolTip(plainToolTip(name));
    m_ui->nameView->setAccessibleName(name);
    if (m_ui->nameView->string() != name)
        m_ui->nameView->setString(name);
    m_ui->subLineLabel->setText(d.subLine);
    m_ui->stateLabel->setText(d.stateLine);
    m_ui->durationLabel->setText(d.duration);
    m_ui->stateLabel->setToolTip(plainToolTip(d.stateLine));
    m_ui->subLineLabel->setToolTip(plainToolTip(d.subLine));
    showProblem(d.problem);
    m_ui->actionButton->setEnabled(hasCall);
    m_ui->memoWindowButton->setEnabled(hasCall);
    // The call's button takes the keys once there is a call; before, it could not.
    if (hasCall && !focusWidget())
        m_ui->actionButton->setFocus();
    setButtonMode(d.buttonMode);
    m_ui->actionButton->setToolTip(d.buttonToolTip);
}

void QVCallmonitorWindow::showProblem(const QString &problem)
{
    if (problem == m_problemLabel->text() && problem.isEmpty() == m_problemLabel->isHidden())
        return;
    m_problemLabel->setText(problem);
    m_problemLabel->setToolTip(plainToolTip(problem));
    m_problemLabel->setVisible(!problem.isEmpty());
    // The window takes the reason's lines in or gives them back; its top edge stays.
    const QRect frame = geometry();
    for (QLayout *layout : std::initializer_list<QLayout *> {
             m_ui->headerLayout, m_ui->panelLayout, m_ui->trackingLayout, this->layout() }) {
        layout->invalidate();
        layout->activate();
    }
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(frame.width())
                                                      : layout()->totalSizeHint().height();
    setGeometry(QRect(frame.topLeft(), QSize(frame.width(), std::max(height, minimumHeight()))));
}

void QVCallmonitorWindow::setButtonMode(int mode)
{
    QString name;
    switch (mode) {
    case CallmonitorCallBack:
        name = QStringLiteral("btn_dial");
        break;
    case CallmonitorHangUp:
        name = QStringLiteral("btn_hangup");
        break;
    case CallmonitorNewMemo:
        name = QStringLiteral("btn_note");
        break;
    default:
        return;
    }
    const QString selected = name + QStringLiteral("_selected");
    HoverButtonCell::forButton(m_ui->actionButton)->setIcons(buttonIcon(name, selected), monitorIcon(selected));
}

void QVCallmonitorWindow::selectRow(int row)
{
    QTableView *table = m_ui->callsTable;
    const QSignalBlocker block(table->selectionModel());
    if (row < 0 || row >= m_controller.model().rowCount()) {
        table->clearSelection();
        return;
    }
    const QModelIndex index = m_controller.model().index(row, 0);
    table->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table->scrollTo(index);
}

void QVCallmonitorWindow::showExpanded(bool expanded)
{
    m_ui->listToggleButton->setChecked(expanded);
    showListToggle(expanded);
    if (expanded == m_listShown)
        return;
    m_listShown = expanded;
    holdHeight(false);
    // The top edge stays where it is; the window grows or shrinks at the bottom. The frame is
    // taken first: showing the list makes the layout grow the window to its new minimum.
    QRect frame = geometry();
    frame.setHeight(frame.height() + (expanded ? listHeight : -listHeight));
    m_ui->callsTable->setVisible(expanded);
    m_ui->callsTable->setEnabled(expanded);
    m_ui->listArea->setVisible(expanded);
    // The list sits in the panel's nested layouts: each takes in the change from the inside out,
    // so the window's new minimum height is known before the frame is set.
    for (QLayout *layout : std::initializer_list<QLayout *> {
             m_ui->headerLayout, m_ui->panelLayout, m_ui->trackingLayout, this->layout() }) {
        layout->invalidate();
        layout->activate();
    }
    setGeometry(frame);
    holdHeight(true);
}

void QVCallmonitorWindow::fitHeaderToTexts()
{
    // Taken from the fonts, not from the texts shown: an empty line keeps its room, so the header
    // does not change its height from call to call.
    const auto lineHeight = [](const QWidget *widget) { return QFontMetrics(widget->font()).height(); };
    const int nameHeight = std::max(22, QFontMetrics(m_ui->nameView->fontAttributes().font).height());
    m_ui->nameView->setMinimumHeight(nameHeight);
    const int spacing = std::max(0, m_ui->textsLayout->spacing());
    const int texts = nameHeight + lineHeight(m_ui->subLineLabel)
        + std::max(lineHeight(m_ui->stateLabel), m_ui->callStateImage->height()) + lineHeight(m_ui->durationLabel)
        + 3 * spacing;
    const int column = std::max({ texts, m_ui->contactPicture->minimumHeight(), m_ui->buttonsLayout->sizeHint().height() });
    // Each line gets its font's full height; where the usual margins above and below do not leave
    // room for that, they shrink to a few pixels before the header grows.
    constexpr int leastMargin = 3;
    const int height = std::max(int(CustomView::defaultHeaderHeight), column + 2 * leastMargin);
    QMargins margins = m_ui->detailsLayout->contentsMargins();
    const int spare = height - column;
    if (margins.top() + margins.bottom() > spare) {
        margins.setTop(spare / 2);
        margins.setBottom(spare - spare / 2);
        m_ui->detailsLayout->setContentsMargins(margins);
    }
    m_ui->detailsArea->setFixedHeight(height);
    m_ui->panelView->setHeaderHeight(height);
    m_ui->headerView->setHeaderHeight(height);
}

void QVCallmonitorWindow::holdHeight(bool hold)
{
    // A tiling compositor (sway, a tiling Plasma) gives each window whose size is its to choose a
    // tile of its own: the monitor's few lines would sit at the foot of half a screen. A window of
    // one height is a dialog to it and floats. The height is the program's anyway: it follows the
    // list toggle. Where the program places its windows, the window manager floats it already.
    if (WindowPlacement::programPlacesWindows())
        return;
    if (hold) {
        setMinimumHeight(height());
        setMaximumHeight(height());
    } else {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

void QVCallmonitorWindow::setAlwaysOnTop(bool onTop)
{
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == onTop)
        return;
    // The compositor alone stacks windows on Wayland: the flag would only make a new window.
    if (onTop && !WindowPlacement::programPlacesWindows()) {
        static bool told = false;
        if (!told) {
            told = true;
            qCInfo(lcMonitorStacking) << "the call monitor cannot stay on top of other windows here: the desktop stacks windows itself";
        }
        return;
    }
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    // Changing the flags hides a shown window.
    if (visible)
        show();
}

void QVCallmonitorWindow::showMemoSheet()
{
    if (!m_memoSheet) {
        m_memoSheet = new MemoSheet(m_controller.memoSheet(), this);
        connect(m_memoSheet, &MemoSheet::finishedEditing, &m_controller, &QVCallmonitorController::closeMemo);
    }
    m_memoSheet->load();
    m_memoSheet->open();
}

void QVCallmonitorWindow::showContactSheet()
{
    if (!m_contactSheet) {
        m_contactSheet = new AddContactSheet(m_controller.contactSheet(), this);
        connect(m_contactSheet, &AddContactSheet::saveRequested, &m_controller,
            &QVCallmonitorController::addContactToAddressbook);
        connect(m_contactSheet, &AddContactSheet::cancelRequested, &m_controller,
            &QVCallmonitorController::cancelAddContact);
    }
    m_contactSheet->load();
    m_contactSheet->open();
}

} // namespace quorvel
