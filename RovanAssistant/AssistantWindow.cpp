#include "AssistantWindow.h"

#include "DesktopAccess.h"
#include "FontScale.h"
#include "HelpBubble.h"
#include "ui_SetupWizard.h"

#include "GlobalSettings.h"
#include "HotKeyCodes.h"
#include "LocalizedStrings.h"
#include "QVKeyCodeView.h"
#include "WindowPlacement.h"
#include "WrappedLabel.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidgetItem>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

namespace {

// The window's least size at the usual font: room for the found routers' table and for the
// longer German texts.
constexpr QSize usualLeastSize(500, 380);

// The pages in the scroll area: as tall as the tallest page needs at least at a width (its
// wrapped texts whole, its spacers shut), so that they scroll only where the window cannot be
// that tall.
class PagesHolder final : public QWidget
{
public:
    explicit PagesHolder(QStackedWidget *pages)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(QMargins());
        layout->addWidget(pages);
    }

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override
    {
        int height = 0;
        for (const QStackedWidget *pages : findChildren<QStackedWidget *>(Qt::FindDirectChildrenOnly)) {
            for (int i = 0; i < pages->count(); ++i) {
                if (const QLayout *layout = pages->widget(i)->layout())
                    height = std::max(height, layout->hasHeightForWidth() ? layout->totalMinimumHeightForWidth(width)
                                                                            : layout->totalMinimumSize().height());
            }
        }
        return height;
    }
};

// The interface file names its texts by their keys in the string tables; a text that is no key
// ("?") comes back as it is, and a language without a table of its own reads the English texts.
void localizeTexts(QWidget *root)
{
    for (QLabel *label : root->findChildren<QLabel *>())
        label->setText(tr_(label->text()));
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        button->setText(tr_(button->text()));
        button->setToolTip(tr_(button->toolTip()));
    }
    for (QTabWidget *tabs : root->findChildren<QTabWidget *>()) {
        for (int i = 0; i < tabs->count(); ++i)
            tabs->setTabText(i, tr_(tabs->tabText(i)));
    }
    for (QTableWidget *table : root->findChildren<QTableWidget *>()) {
        for (int column = 0; column < table->columnCount(); ++column) {
            if (QTableWidgetItem *header = table->horizontalHeaderItem(column))
                header->setText(tr_(header->text()));
        }
    }
}

// How to reach the program from the keyboard once it is set up: its hot keys where the desktop
// lets it have them, else the desktop's own shortcuts; the keys of every window.
QString keyboardText()
{
    QString keys;
    if (GlobalSettings::hotKeysAvailable()) {
        const auto shown = [](GlobalSettings::HotKeyId id) {
            const auto key = HotKeyCodes::combinationForText(GlobalSettings::savedHotKey(id).text);
            return key ? QVKeyCodeView::nativeText(*key) : QString();
        };
        const QString newCall = shown(GlobalSettings::NewCallHotKey);
        const QString list = shown(GlobalSettings::ListHotKey);
        if (!newCall.isEmpty() && !list.isEmpty())
            keys = tr_(QStringLiteral("assistant_readyHotKeys")).arg(newCall, list);
    }
    if (keys.isEmpty())
        keys = tr_(QStringLiteral("assistant_readyNoHotKeys"));
    return keys + QLatin1Char(' ') + tr_(QStringLiteral("assistant_readyWindowKeys"));
}

} // namespace

AssistantWindow::AssistantWindow(QVAssistantViewController &controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_ui(std::make_unique<Ui::SetupWizard>())
{
    DesktopAccess::install();
    m_ui->setupUi(this);
    localizeTexts(this);
    setWindowTitle(QVAssistantViewController::windowTitle());
    setMinimumSize(usualLeastSize);
    // The pages scroll where the screen is too low for them at a large desktop font.
    auto *scroll = new QScrollArea(this);
    m_pagesScroll = scroll;
    scroll->setObjectName(QStringLiteral("pagesScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    delete m_ui->mainLayout->replaceWidget(m_ui->pages, scroll);
    scroll->setWidget(new PagesHolder(m_ui->pages));
    for (QLabel *label : { m_ui->foundRouterLabel, m_ui->summaryLabel })
        label->setTextFormat(Qt::PlainText);
    m_welcomeLayoutText = m_ui->welcomeText->text();
    m_successLayoutText = m_ui->successText->text();
    m_ui->welcomeText->setTextFormat(Qt::PlainText);
    m_ui->successText->setTextFormat(Qt::PlainText);
    // Titles a step above the text, in the desktop's font at any size.
    for (QLabel *title : { m_ui->welcomeTitle, m_ui->routerTitle, m_ui->loginTitle, m_ui->remoteTitle, m_ui->successTitle }) {
        QFont bold = scaledFont(title->font(), 1.25);
        bold.setBold(true);
        title->setFont(bold);
    }
    m_ui->helpButton->setAccessibleName(tr_(QStringLiteral("assistant_help")));
    m_keysText = new WrappedLabel(m_ui->successPage);
    m_keysText->setObjectName(QStringLiteral("keyboardLabel"));
    m_keysText->setTextFormat(Qt::PlainText);
    m_keysText->setWordWrap(true);
    m_ui->successLayout->insertWidget(m_ui->successLayout->indexOf(m_ui->summaryLabel) + 1, m_keysText);
    // Why the last login try failed, on the page where the user types the password again.
    m_loginProblem = new WrappedLabel(m_ui->loginPage);
    m_loginProblem->setObjectName(QStringLiteral("loginProblemLabel"));
    m_loginProblem->setTextFormat(Qt::PlainText);
    m_loginProblem->setWordWrap(true);
    m_loginProblem->hide();
    m_ui->loginLayout->insertWidget(m_ui->loginLayout->indexOf(m_ui->loginIndicator) + 1, m_loginProblem);
    m_ui->routerTable->horizontalHeader()->setStretchLastSection(true);
    m_ui->routerTable->setColumnWidth(0, 140);
    m_ui->routerTable->setAccessibleName(m_ui->tabView->tabText(0));

    connect(m_ui->startAssistantButton, &QPushButton::clicked, &m_controller, &QVAssistantViewController::chooseAssistant);
    connect(m_ui->manualButton, &QPushButton::clicked, &m_controller, &QVAssistantViewController::chooseManual);
    connect(m_ui->nextButton, &QPushButton::clicked, &m_controller, &QVAssistantViewController::chooseAssistant);
    connect(m_ui->backButton, &QPushButton::clicked, &m_controller, &QVAssistantViewController::lastStep);
    connect(m_ui->cancelButton, &QPushButton::clicked, &m_controller, &QVAssistantViewController::cancel);
    connect(m_ui->helpButton, &QToolButton::clicked, this, &AssistantWindow::showHelp);
    connect(m_ui->tabView, &QTabWidget::currentChanged, &m_controller, &QVAssistantViewController::setTab);
    // A click on a row goes on at once; the keys select a row, and Return or Next go on with it.
    connect(m_ui->routerTable, &QTableWidget::cellClicked, &m_controller,
            [this](int row, int) { m_controller.chooseRow(row); });
    connect(m_ui->routerTable, &QTableWidget::itemSelectionChanged, &m_controller, [this] {
        const QList<QTableWidgetItem *> selected = m_ui->routerTable->selectedItems();
        m_controller.selectRow(selected.isEmpty() ? -1 : selected.constFirst()->row());
    });
    connect(m_ui->routerTable, &QTableWidget::activated, &m_controller,
            [this](const QModelIndex &index) { m_controller.chooseRow(index.row()); });
    // Return in a field is Next, as in any assistant.
    for (QLineEdit *field : { m_ui->hostField, m_ui->userField, m_ui->passwordField, m_ui->remotePasswordField }) {
        connect(field, &QLineEdit::returnPressed, &m_controller, [this] {
            if (m_controller.nextEnabled())
                m_controller.chooseAssistant();
        });
    }
    connect(m_ui->hostField, &QLineEdit::textChanged, &m_controller, &QVAssistantViewController::setTypedHost);
    connect(m_ui->userField, &QLineEdit::textChanged, &m_controller, &QVAssistantViewController::setUserName);
    connect(m_ui->passwordField, &QLineEdit::textChanged, &m_controller, &QVAssistantViewController::setPassword);
    connect(m_ui->remotePasswordField, &QLineEdit::textChanged, &m_controller,
            &QVAssistantViewController::setRemotePassword);

    connect(&m_controller, &QVAssistantViewController::changed, this, &AssistantWindow::syncState);
    connect(&m_controller, &QVAssistantViewController::pageChanged, this,
            [this](AssistantStep page, bool) { showPage(page); });
    connect(&m_controller, &QVAssistantViewController::devicesChanged, this, &AssistantWindow::reloadDevices);
    connect(&m_controller, &QVAssistantViewController::windowShowRequested, this, [this] {
        clearFields();
        syncState();
        show();
        raise();
        activateWindow();
    });
    connect(&m_controller, &QVAssistantViewController::windowHideRequested, this, [this] {
        if (m_bubble)
            m_bubble->hide();
        hide();
    });
    showPage(m_controller.shownPage());
    syncState();

    connect(new QShortcut(QKeySequence::Close, this), &QShortcut::activated, this, &AssistantWindow::cancelByKey);
    WindowPlacement::keepGeometry(this, QStringLiteral("Assistant"));
    fitToPages();
}

void AssistantWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitToPages();
}

void AssistantWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Narrower, the wrapped texts take more lines.
    fitToPages();
}

void AssistantWindow::fitToPages()
{
    const QLayout *main = layout();
    const QWidget *pages = m_ui->pages;
    const QWidget *holder = pages->parentWidget();
    if (!main || !holder)
        return;
    const QMargins margins = main->contentsMargins();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const auto needed = [&](int width) {
        return margins.top() + margins.bottom() + main->spacing() + m_ui->buttonLayout->minimumSize().height()
            + holder->heightForWidth(width - margins.left() - margins.right());
    };
    const int buttons = m_ui->buttonLayout->minimumSize().width();
    int leastWidth = std::max(usualLeastSize.width(),
        std::max(pages->minimumSizeHint().width(), buttons) + margins.left() + margins.right());
    // The screen's room, less the window's frame.
    const QScreen *shown = screen();
    const int frame = std::max(0, frameGeometry().height() - height());
    const int room = shown ? shown->availableGeometry().height() - frame : QWIDGETSIZE_MAX;
    const int width = std::max(this->width(), leastWidth);
    // Every page laid out at the width: asked once.
    const int neededHeight = needed(width);
    int leastHeight = std::max(usualLeastSize.height(), std::min(neededHeight, room));
    // Where the pages scroll, their scroll bar takes a column beside them.
    const bool scrolls = neededHeight > leastHeight;
    if (scrolls)
        leastWidth += scrollBar;
    // Where the window is tall enough for every page, no scroll bar comes up either, not even for
    // the moment before the pages' wrapped texts have their heights.
    m_pagesScroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setMinimumSize(leastWidth, leastHeight);
    if (width < leastWidth || height() < leastHeight)
        resize(std::max(this->width(), leastWidth), std::max(height(), leastHeight));
}

void AssistantWindow::keyPressEvent(QKeyEvent *event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && event->key() == Qt::Key_Escape) {
        cancelByKey();
        event->accept();
        return;
    }
    if (!plain || (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A plain window has no default button of its own: Return presses the focused button, else
    // the one drawn as the default (Next, Save on the last page). The fields and the router
    // table answer Return themselves; the key still comes here after them.
    event->accept();
    QWidget *focus = focusWidget();
    if (qobject_cast<QLineEdit *>(focus) || qobject_cast<QAbstractItemView *>(focus))
        return;
    QList<QPushButton *> candidates;
    if (auto *focused = qobject_cast<QPushButton *>(focus))
        candidates << focused;
    candidates << m_ui->nextButton;
    for (QPushButton *button : m_ui->pages->currentWidget()->findChildren<QPushButton *>()) {
        if (button->isDefault())
            candidates << button;
    }
    for (QPushButton *button : std::as_const(candidates)) {
        if (button->isVisible() && button->isEnabled()) {
            button->click();
            return;
        }
    }
}

void AssistantWindow::cancelByKey()
{
    if (m_ui->cancelButton->isVisible() && m_ui->cancelButton->isEnabled())
        m_ui->cancelButton->click();
    else
        close();
}

AssistantWindow::~AssistantWindow() = default;

HelpBubble *AssistantWindow::helpBubble() const
{
    return m_bubble.data();
}

void AssistantWindow::clearFields()
{
    m_ui->routerTable->clearSelection();
    m_ui->routerTable->setRowCount(0);
    m_ui->tabView->setCurrentIndex(0);
    m_ui->hostField->clear();
    m_ui->userField->clear();
    m_ui->passwordField->clear();
    m_ui->remotePasswordField->clear();
    const QString welcome = m_controller.welcomeText();
    const QString success = m_controller.successText();
    m_ui->welcomeText->setText(welcome.isEmpty() ? m_welcomeLayoutText : welcome);
    m_ui->successText->setText(success.isEmpty() ? m_successLayoutText : success);
}

void AssistantWindow::showPage(AssistantStep page)
{
    QWidget *pages[] = { m_ui->welcomePage, m_ui->routerPage, m_ui->loginPage, m_ui->remotePage, m_ui->successPage };
    m_ui->pages->setCurrentWidget(pages[page]);
    // Each page starts the keys on its own first control: the pages sit in a scroll area made
    // after the button row, so the window's first control would otherwise be the help button.
    if (page == AssistantWelcome) {
        m_ui->startAssistantButton->setFocus();
    } else if (page == AssistantRouter) {
        m_ui->routerTable->clearSelection();
        m_ui->tabView->setCurrentIndex(m_controller.tab());
        if (m_controller.tab() == 0)
            m_ui->routerTable->setFocus();
        else
            m_ui->hostField->setFocus();
    } else if (page == AssistantLogin) {
        m_ui->userField->setFocus();
    } else if (page == AssistantRemote) {
        m_ui->remotePasswordField->setFocus();
    } else if (page == AssistantSuccess) {
        // The field that had the keys went with its page: they go to Save.
        m_ui->nextButton->setFocus();
    }
    m_ui->foundRouterLabel->setText(m_controller.foundRouterText());
    m_ui->summaryLabel->setText(m_controller.summaryText());
    if (page == AssistantSuccess)
        m_keysText->setText(keyboardText());
    fitToPages();
}

void AssistantWindow::reloadDevices()
{
    const QList<DiscoveredRouter> devices = m_controller.devices();
    m_ui->routerTable->setRowCount(static_cast<int>(devices.size()));
    for (int row = 0; row < devices.size(); ++row) {
        // Names come from any host on the network: plain items, never markup.
        m_ui->routerTable->setItem(row, 0, new QTableWidgetItem(devices[row].host));
        m_ui->routerTable->setItem(row, 1, new QTableWidgetItem(devices[row].server));
    }
    m_ui->routerTable->resizeColumnToContents(0);
    syncState();
}

void AssistantWindow::syncState()
{
    const auto back = m_controller.backButton();
    const auto next = m_controller.nextButton();
    m_ui->backButton->setVisible(back.visible);
    if (back.visible)
        m_ui->backButton->setText(back.title);
    m_ui->nextButton->setVisible(next.visible);
    if (next.visible)
        m_ui->nextButton->setText(next.title);
    const bool enabled = m_controller.buttonsEnabled();
    m_ui->backButton->setEnabled(enabled);
    m_ui->nextButton->setEnabled(m_controller.nextEnabled());
    m_ui->routerTable->setEnabled(enabled);
    m_ui->searchIndicator->setVisible(m_controller.isSearching());
    // A search that found nothing says so, and where to go instead.
    m_ui->noRouterLabel->setVisible(m_controller.datasource() && !m_controller.isSearching() && m_controller.devices().isEmpty());
    m_ui->loginIndicator->setVisible(m_controller.isCheckingLogin());
    m_ui->remoteIndicator->setVisible(false);
    const QString problem = m_controller.loginProblemText();
    m_loginProblem->setText(problem);
    m_loginProblem->setVisible(!problem.isEmpty());
    if (!m_controller.remotePasswordTitle().isEmpty())
        m_ui->remotePassTitle->setText(m_controller.remotePasswordTitle());
    m_ui->saveProgress->setValue(static_cast<int>(m_controller.progress() * 100 + 0.5));
    m_ui->saveProgress->setVisible(m_controller.isSaving() || m_controller.progress() > 0);
    fitToPages();
}

void AssistantWindow::showHelp()
{
    if (m_bubble) {
        m_bubble->hide();
        m_bubble->deleteLater();
    }
    m_bubble = new HelpBubble(this);
    m_bubble->setAttribute(Qt::WA_DeleteOnClose);
    m_bubble->setText(m_controller.helpText());
    const QWidget *button = m_ui->helpButton;
    m_bubble->showAbove(button->mapToGlobal(QPoint(button->width() / 2, 0)));
}

} // namespace quorvel
