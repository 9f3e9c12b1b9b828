#include "PreferencesWindow.h"

#include "DesktopAccess.h"
#include "GeneralPane.h"
#include "GlobalSettings.h"
#include "LocalizedStrings.h"
#include "LocationListModel.h"
#include "MessageBoxQuestionPresenter.h"
#include "MissingValuesPanel.h"
#include "PaneFields.h"
#include "QVPreferencesController.h"
#include "RemoteAccessPane.h"
#include "RouterPane.h"
#include "TelephonyPanes.h"
#include "ScriptsPane.h"
#include "WindowKeys.h"
#include "WindowPlacement.h"
#include "ui_NewPreferences.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace quorvel {

namespace {

// Asks before the list selects another row: the controller may put its save question instead.
class GuardedSelectionModel final : public QItemSelectionModel
{
public:
    GuardedSelectionModel(QAbstractItemModel *model, std::function<bool(int row)> mayChange, QObject *parent)
        : QItemSelectionModel(model, parent)
        , m_mayChange(std::move(mayChange))
    {
    }

    using QItemSelectionModel::select;
    void select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command) override
    {
        if (selects(command) && !selection.indexes().isEmpty() && !m_mayChange(selection.indexes().constFirst().row()))
            return;
        QItemSelectionModel::select(selection, command);
    }

    void setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override
    {
        if (selects(command) && index.isValid() && !m_mayChange(index.row()))
            return;
        QItemSelectionModel::setCurrentIndex(index, command);
    }

private:
    // Moving the current item alone (focus, a reset) selects nothing and asks nothing.
    static bool selects(QItemSelectionModel::SelectionFlags command)
    {
        return command.testAnyFlags(QItemSelectionModel::Select | QItemSelectionModel::Toggle);
    }


    std::function<bool(int row)> m_mayChange;
};

struct PaneItem
{
    const char *identifier;
    const char *labelKey; // "" for a label that is not translated
    const char *label;
    const char *picture; // in :/panes, drawn as a vector at any scale
};

const PaneItem kPanes[] = {
    { "global", "general", "", "general" },
    { "general", "", "FRITZ!Box", "fritzbox" },
    { "RemoteAccess", "RemoteAccess", "", "remoteaccess" },
    { "extensions", "extensions", "", "extensions" },
    { "callmon", "pref_paneCalls", "", "callmonitor" },
    { "Call-by-Call", "", "Call-by-Call", "callbycall" },
    { "actions", "actions", "", "actions" },
};

QString paneLabel(const PaneItem &item)
{
    return *item.labelKey ? tr_(QString::fromLatin1(item.labelKey)) : QString::fromLatin1(item.label);
}

} // namespace

PreferencesWindow::PreferencesWindow(QVPreferencesController &controller, QWidget *parent)
    : QMainWindow(parent)
    , m_controller(controller)
    , m_ui(std::make_unique<Ui::NewPreferences>())
{
    DesktopAccess::install();
    m_ui->setupUi(this);
    PaneFields::localizeTexts(this);
    if (!controller.questionPresenter()) {
        m_questions = std::make_unique<MessageBoxQuestionPresenter>();
        controller.setQuestionPresenter(m_questions.get());
    }
    controller.setSheetWindow(this);

    buildToolbar();
    buildAddMenu();
    m_routerPane = new RouterPane(*m_ui, controller, this);
    m_remotePane = new RemoteAccessPane(*m_ui, controller, this);
    m_scriptsPane = new ScriptsPane(*m_ui, controller, this);
    m_warningPanel = new MissingValuesPanel(controller, this);
    m_telephony = new TelephonySettings(controller, this);
    m_globalSettings = new GlobalSettings(controller, this);
    m_generalPane = new GeneralPane(m_ui->globalPage, *m_globalSettings, this);
    new ExtensionsPane(m_ui->extensionsPage, *m_telephony, m_telephony);
    new CallMonitorPane(m_ui->callmonPage, *m_telephony, m_telephony);
    new CallByCallPane(m_ui->cbcPage, *m_telephony, this, m_telephony);
    // Each pane scrolls when the window is smaller than the pane needs (a small screen, longer
    // German texts), rather than cutting its lower part off.
    for (int index = 0; index < m_ui->paneStack->count(); ++index) {
        QWidget *page = m_ui->paneStack->widget(index);
        m_ui->paneStack->removeWidget(page);
        auto *area = new QScrollArea(m_ui->paneStack);
        area->setObjectName(page->objectName() + QStringLiteral("Scroller"));
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setWidget(page);
        m_ui->paneStack->insertWidget(index, area);
    }

    QListView *list = m_ui->locationList;
    list->setModel(controller.locationModel());
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    auto *selection = new GuardedSelectionModel(
        controller.locationModel(), [this](int row) { return m_selectingQuietly || m_controller.selectRow(row); }, list);
    list->setSelectionModel(selection);
    // A model reset clears the selection; the controller says which row to show afterwards.
    // The view sends the double click before it ends the edit a first click on the selected row
    // has scheduled, and refuses a second edit meanwhile: the rename starts once it is through.
    connect(list, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!index.isValid() || index.row() != m_controller.editProfile())
            return;
        const QPersistentModelIndex row(index);
        QTimer::singleShot(0, this, [this, row] {
            if (row.isValid() && !isRenaming())
                m_ui->locationList->edit(row);
        });
    });
    // Renaming also from the list's context menu and with F2 anywhere in the window, for the
    // location shown.
    auto *rename = new QAction(tr_(QStringLiteral("pref_renameLocation")), list);
    rename->setShortcut(QKeySequence(Qt::Key_F2));
    rename->setShortcutContext(Qt::WindowShortcut);
    list->addAction(rename);
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(rename, &QAction::triggered, this, [this] {
        const int row = m_controller.editProfile();
        if (row < 0 || m_controller.isBusy())
            return;
        const QModelIndex index = m_controller.locationModel()->index(row, 0);
        if (isRenaming())
            return;
        m_ui->locationList->setFocus();
        m_ui->locationList->edit(index);
    });

    connect(m_ui->deleteButton, &QToolButton::clicked, this, [this] { m_controller.deleteProfile(selectedRow()); });
    connect(m_ui->saveButton, &QPushButton::clicked, &controller, &QVPreferencesController::validateSettings);

    connect(&controller, &QVPreferencesController::settingsChangedChanged, this, &QWidget::setWindowModified);
    connect(&controller, &QVPreferencesController::rowSelected, this, &PreferencesWindow::selectRowQuietly);
    connect(&controller, &QVPreferencesController::profileCountChanged, this,
        [this] { m_ui->deleteButton->setEnabled(m_controller.canDeleteProfile()); });
    connect(&controller, &QVPreferencesController::routerPaneRequested, this, [this] {
        m_ui->loginBox->setCurrentIndex(0);
        setActivePane(Router);
    });
    connect(&controller, &QVPreferencesController::windowShowRequested, this, [this] {
        show();
        raise();
        activateWindow();
    });
    connect(&controller, &QVPreferencesController::windowHideRequested, this, &QWidget::hide);
    connect(&controller, &QVPreferencesController::windowCloseRequested, this, &QWidget::close);
    connect(&controller, &QVPreferencesController::warningPanelRequested, m_warningPanel, &MissingValuesPanel::openWithText);
    // While a save or a detection waits for the router, the window stays responsive: it shows
    // that it waits and offers Cancel; what would change the location waits.
    m_ui->cancelBusyButton->setText(tr_(QStringLiteral("Cancel")));
    connect(m_ui->cancelBusyButton, &QPushButton::clicked, &controller, &QVPreferencesController::cancelBusyWork);
    const auto showBusy = [this](bool busy) {
        for (QWidget *widget : std::initializer_list<QWidget *> { m_ui->paneStack, m_ui->locationList, m_ui->addButton,
                 m_ui->saveButton })
            widget->setEnabled(!busy);
        m_ui->deleteButton->setEnabled(!busy && m_controller.canDeleteProfile());
        if (QToolBar *toolbar = findChild<QToolBar *>())
            toolbar->setEnabled(!busy);
        m_ui->busyIndicator->setVisible(busy);
        m_ui->busyLabel->setVisible(busy);
        m_ui->cancelBusyButton->setVisible(busy);
        if (busy)
            m_ui->cancelBusyButton->setFocus();
    };
    connect(&controller, &QVPreferencesController::busyChanged, this, showBusy);
    showBusy(controller.isBusy());

    const auto showSaveButton = [this] { m_ui->saveButton->setEnabled(m_controller.editPreferences() != nullptr); };
    connect(&controller, &QVPreferencesController::locationLoaded, this, showSaveButton);
    showSaveButton();
    m_ui->deleteButton->setEnabled(controller.canDeleteProfile());
    // Small enough for a small screen; wide enough for every pane's button in the toolbar. The
    // panes scroll below that.
    if (const QToolBar *toolbar = findChild<QToolBar *>())
        setMinimumSize(std::max(toolbar->sizeHint().width() + 16, 720), 460);
    setWindowModified(controller.settingsChanged());
    setActivePane(Router);
    if (controller.editProfile() >= 0)
        selectRowQuietly(controller.editProfile());

    // Closing asks about unsaved changes, as the title bar's button does.
    WindowKeys::closeWithKeys(this);
    WindowPlacement::keepGeometry(this, QStringLiteral("Preferences"));
}

PreferencesWindow::~PreferencesWindow()
{
    if (m_controller.questionPresenter() == m_questions.get())
        m_controller.setQuestionPresenter(nullptr);
    m_controller.setSheetWindow(nullptr);
}

void PreferencesWindow::buildToolbar()
{
    // Its title is what a screen reader says for it.
    auto *toolbar = new QToolBar(tr_(QStringLiteral("accessiblePreferencePanes")), this);
    toolbar->setObjectName(QStringLiteral("preferencesToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->setIconSize(QSize(32, 32));
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_paneActions = new QActionGroup(this);
    m_paneActions->setExclusive(true);
    for (int pane = Global; pane <= Actions; ++pane) {
        const PaneItem &item = kPanes[pane];
        // Pictures of our own rather than the icon theme's: a theme may have some of them only as
        // small bitmaps, which come out smaller and blurred beside the others at scale 1.5 or 2.
        const QIcon icon(QStringLiteral(":/panes/%1.svg").arg(QString::fromLatin1(item.picture)));
        QAction *action = toolbar->addAction(icon, paneLabel(item));
        action->setCheckable(true);
        action->setData(pane);
        action->setObjectName(QString::fromLatin1(item.identifier));
        m_paneActions->addAction(action);
        connect(action, &QAction::triggered, this, [this, pane] { setActivePane(static_cast<Pane>(pane)); });
        if (pane == Global) {
            // Sets the application-wide pane apart from the location's panes.
            auto *gap = new QWidget(toolbar);
            gap->setFixedWidth(32);
            toolbar->addWidget(gap);
        }
    }
    // The pane bar is one stop of the Tab chain, at the chosen pane's button; the arrow keys go
    // from pane to pane there, and the page keys with Ctrl (or Ctrl+Tab) from anywhere in the
    // window, also past a pane's own tabs.
    for (QAction *action : m_paneActions->actions()) {
        if (QWidget *button = toolbar->widgetForAction(action))
            button->installEventFilter(this);
    }
    const auto stepKeys = [this](std::initializer_list<QKeySequence> keys, int step) {
        for (const QKeySequence &key : keys) {
            auto *shortcut = new QShortcut(key, this);
            connect(shortcut, &QShortcut::activated, this, [this, step] { stepPane(step, false); });
        }
    };
    stepKeys({ QKeySequence(Qt::CTRL | Qt::Key_PageDown), QKeySequence(Qt::CTRL | Qt::Key_Tab) }, 1);
    stepKeys({ QKeySequence(Qt::CTRL | Qt::Key_PageUp), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab) },
        -1);
    addToolBar(Qt::TopToolBarArea, toolbar);
}

QWidget *PreferencesWindow::paneButton(Pane pane) const
{
    for (QAction *action : m_paneActions->actions()) {
        if (action->data().toInt() == pane) {
            if (const QToolBar *toolbar = findChild<QToolBar *>())
                return toolbar->widgetForAction(action);
        }
    }
    return nullptr;
}

void PreferencesWindow::stepPane(int step, bool focusBar)
{
    // While a save waits, the panes stay as they are.
    if (const QToolBar *toolbar = findChild<QToolBar *>(); toolbar && !toolbar->isEnabled())
        return;
    const int count = Actions + 1;
    setActivePane(static_cast<Pane>((activePane() + step + count) % count));
    if (focusBar) {
        if (QWidget *button = paneButton(activePane()))
            button->setFocus(Qt::TabFocusReason);
        return;
    }
    // The focus goes along to the first control of the pane, not to wherever Qt would send it
    // from the hidden one.
    QWidget *page = m_ui->paneStack->currentWidget();
    for (QWidget *next = page->nextInFocusChain(); next && next != page; next = next->nextInFocusChain()) {
        if (!page->isAncestorOf(next))
            continue;
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()) {
            next->setFocus(Qt::TabFocusReason);
            break;
        }
    }
}

bool PreferencesWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && qobject_cast<QToolButton *>(watched)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            switch (key->key()) {
            case Qt::Key_Left:
            case Qt::Key_Up:
                stepPane(-1, true);
                return true;
            case Qt::Key_Right:
            case Qt::Key_Down:
                stepPane(1, true);
                return true;
            default:
                break;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void PreferencesWindow::buildAddMenu()
{
    auto *menu = new QMenu(m_ui->addButton);
    QAction *manual = menu->addAction(tr_(QStringLiteral("pref_addManual")));
    m_assistantAction = menu->addAction(tr_(QStringLiteral("pref_addAssistant")));
    connect(manual, &QAction::triggered, &m_controller, &QVPreferencesController::addProfile);
    connect(m_assistantAction, &QAction::triggered, &m_controller, &QVPreferencesController::showAssistant);
    connect(menu, &QMenu::aboutToShow, this, [this] { m_assistantAction->setVisible(m_controller.hasAssistant()); });
    m_ui->addButton->setMenu(menu);
}

bool PreferencesWindow::isRenaming() const
{
    const auto *editor = m_ui->locationList->findChild<QLineEdit *>();
    return editor && editor->isVisible();
}

void PreferencesWindow::setActivePane(Pane pane)
{
    m_ui->paneStack->setCurrentIndex(pane);
    for (QAction *action : m_paneActions->actions()) {
        if (action->data().toInt() == pane)
            action->setChecked(true);
    }
    // Only the chosen pane's button is in the Tab chain, as with a row of tabs.
    for (int other = Global; other <= Actions; ++other) {
        if (QWidget *button = paneButton(static_cast<Pane>(other)))
            button->setFocusPolicy(other == pane ? Qt::TabFocus : Qt::NoFocus);
    }
    setWindowTitle(tr_(QStringLiteral("pref_windowTitle")).arg(paneLabel(kPanes[pane])) + QStringLiteral("[*]"));
}

PreferencesWindow::Pane PreferencesWindow::activePane() const
{
    return static_cast<Pane>(m_ui->paneStack->currentIndex());
}

void PreferencesWindow::centerWindow()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void PreferencesWindow::closeEvent(QCloseEvent *event)
{
    if (m_controller.windowShouldClose())
        event->accept();
    else
        event->ignore();
}

void PreferencesWindow::selectRowQuietly(int row)
{
    m_selectingQuietly = true;
    const QModelIndex index = m_controller.locationModel()->index(row, 0);
    m_ui->locationList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_ui->locationList->scrollTo(index);
    m_selectingQuietly = false;
}

int PreferencesWindow::selectedRow() const
{
    const QModelIndexList rows = m_ui->locationList->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

} // namespace quorvel
