#include "QVNewCallWindow.h"

#include "DesktopAccess.h"
#include "FontScale.h"
#include "FloatingWindows.h"
#include "HoverButtonCell.h"
#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "OutsideText.h"
#include "PaletteTones.h"
#include "PersonImages.h"
#include "PhoneBook.h"
#include "PhoneEntriesController.h"
#include "QVNewCallController.h"
#include "ScrollingTextView.h"
#include "TokenSearchField.h"
#include "UserDefaults.h"
#include "WindowKeys.h"
#include "WindowPlacement.h"
#include "ui_NewCall.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// The marquee's name: bold, a step above the window's font.
QFont marqueeFont(const QFont &base)
{
    QFont font = scaledFont(base, 1.6);
    font.setBold(true);
    return font;
}

// Windows fade and resize smoothly unless the user switched window animation off.
bool animateWindows()
{
    const QVariant setting = UserDefaults::standard().value(QStringLiteral("UseWindowAnimation"));
    return !setting.isValid() || setting.toBool();
}
} // namespace

QVNewCallWindow::QVNewCallWindow(QVNewCallController &controller, QWidget *parent)
    : QWidget(parent, Qt::Window), m_controller(controller), m_ui(std::make_unique<Ui::NewCall>())
{
    DesktopAccess::install();
    m_ui->setupUi(this);
    setWindowTitle(tr_(QStringLiteral("dialWindowTitle")));
    m_ui->extensionLabel->setText(tr_(QStringLiteral("dialExtension")));
    m_ui->lineLabel->setText(tr_(QStringLiteral("dialLine")));
    m_ui->cbcLabel->setText(tr_(QStringLiteral("dialCallByCall")));
    m_ui->_hideOwnNumber->setText(tr_(QStringLiteral("dialHideOwnNumber")));
    m_ui->_toogleSettings->setText(tr_(QStringLiteral("dialOptions")));
    m_ui->_callButton->setText(tr_(QStringLiteral("dialButton")));
    m_ui->cbcPanelButton->setText(QStringLiteral("…"));
    m_ui->cbcPanelButton->setToolTip(tr_(QStringLiteral("dialCallByCallManual")).toHtmlEscaped());
    m_ui->callNumberTextField->setPlaceholderText(tr_(QStringLiteral("dialNumberPlaceholder")));
    // Named for a screen reader as the labels and the hint name them on the screen.
    m_ui->callNumberTextField->setAccessibleName(tr_(QStringLiteral("dialNumberPlaceholder")));
    m_ui->extensionLabel->setBuddy(m_ui->_extensionSelection);
    m_ui->lineLabel->setBuddy(m_ui->_lineSelection);
    m_ui->cbcLabel->setBuddy(m_ui->_cbcSelection);
    m_ui->_toogleSettingsBtn->setAccessibleName(tr_(QStringLiteral("dialOptions")));
    m_ui->_contactName->setTextFormat(Qt::PlainText);
    m_ui->_contactImage->setTextFormat(Qt::PlainText);

    QIcon gear;
    gear.addFile(QStringLiteral(":/dial/btn_gear.svg"), QSize(), QIcon::Normal, QIcon::Off);
    gear.addFile(QStringLiteral(":/dial/btn_gear_selected.svg"), QSize(), QIcon::Normal, QIcon::On);
    m_ui->_toogleSettingsBtn->setIcon(gear);
    new HoverButtonCell(m_ui->_toogleSettingsBtn, QIcon(QStringLiteral(":/dial/btn_gear_selected.svg")));
    m_ui->_toogleSettingsBtn->setCheckable(true);

    TokenSearchField *field = m_ui->callNumberTextField;
    field->setDelegate(&m_controller);
    field->setResultsController(&m_controller.phoneEntriesController());
    m_controller.setClipboardText([] { return QGuiApplication::clipboard()->text(); });

    // The user's choices go to the controller.
    connect(m_ui->_extensionSelection, &QComboBox::activated, this,
            [this](int index) { m_controller.setExtensionIndex(index); });
    connect(m_ui->_lineSelection, &QComboBox::activated, this, [this](int index) {
        m_controller.setLineIndex(index);
        refreshChoices();
    });
    connect(m_ui->_cbcSelection, &QComboBox::activated, this, [this](int index) {
        m_controller.setCbcIndex(index);
        refreshChoices();
    });
    connect(m_ui->_hideOwnNumber, &QCheckBox::toggled, this, [this](bool on) {
        if (on != m_controller.hideOwnNumber())
            m_controller.toogleHideOwnNumber(on);
    });
    connect(m_ui->_toogleSettings, &QCheckBox::toggled, this, [this](bool on) {
        if (on != m_controller.optionsShown())
            m_controller.toogleAdvancedSettings();
    });
    connect(m_ui->_toogleSettingsBtn, &QToolButton::clicked, this, [this] { m_controller.toogleAdvancedSettings(); });
    // One click dials what the field holds. The button takes no focus from a click: leaving the
    // field would make its text a token and lay the window out anew under the pointer, and the
    // release would then miss the moved button.
    m_ui->_callButton->setFocusPolicy(Qt::TabFocus);
    connect(m_ui->_callButton, &QPushButton::clicked, this, [this] {
        m_ui->callNumberTextField->commitEditing();
        m_controller.dialAction();
    });
    connect(m_ui->cbcPanelButton, &QToolButton::clicked, this, &QVNewCallWindow::openCallByCallPanel);
    // Escape the field leaves alone (it is empty), and Ctrl+W, close the window.
    WindowKeys::closeWithKeys(this);
    // Return in the field dials what it holds: the chosen person, or the typed number.
    connect(field, &TokenSearchField::action, this, [this] {
        m_ui->callNumberTextField->commitEditing();
        m_controller.dialAction();
    });

    // The controller's state comes back to the widgets.
    connect(&m_controller, &QVNewCallController::windowShowRequested, this, &QVNewCallWindow::showWindow);
    connect(&m_controller, &QVNewCallController::windowCloseRequested, this, &QWidget::close);
    connect(&m_controller, &QVNewCallController::windowPlacementRequested, this, [this] {
        WindowPlacement::resetToUserSpaceForWindow(this);
    });
    connect(&m_controller, &QVNewCallController::dialButtonFocusRequested, this,
            [this] { m_ui->_callButton->setFocus(Qt::OtherFocusReason); });
    connect(&m_controller, &QVNewCallController::numberFieldTextRequested, this, [this](const QString &text) {
        m_ui->callNumberTextField->setStringValue(text);
        m_ui->callNumberTextField->setFocus(Qt::OtherFocusReason);
    });
    connect(&m_controller, &QVNewCallController::optionsFrameChanged, this,
            &QVNewCallWindow::setCallOptionsFrameToState);
    connect(&m_controller, &QVNewCallController::choicesChanged, this, &QVNewCallWindow::refreshChoices);
    connect(&m_controller, &QVNewCallController::contentsChanged, this, &QVNewCallWindow::refreshContents);
    NotificationCenter::defaultCenter().addObserver(PhoneBook::didChangeNotification, this, [this](QObject *) {
        TokenSearchField *numberField = m_ui->callNumberTextField;
        if (numberField->hasToken())
            numberField->setObjectValue(m_controller.phoneBookDidChange(numberField->objectValue()));
    });

    // The name lines keep their room while empty: a name or number appearing never moves the
    // field or the Dial button under the pointer.
    for (QWidget *line : { static_cast<QWidget *>(m_ui->scrollingText), static_cast<QWidget *>(m_ui->_contactName) }) {
        QSizePolicy policy = line->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        line->setSizePolicy(policy);
    }
    m_ui->optionsArea->setVisible(m_controller.optionsShown());
    refreshChoices();
    PaletteTones::followPalette(this, [this] {
        // The name a step above the desktop's font, in the palette's ink and engraving, so it
        // reads on a dark window too (and again after the desktop switched looks).
        ScrollingTextView::FontAttributes bold;
        bold.font = marqueeFont(font());
        bold.color = palette().color(QPalette::WindowText);
        bold.shadowColor = PaletteTones::grey(palette(), 1, PaletteTones::Surface::Window);
        bold.shadowOffset = QPointF(0, 1);
        m_ui->scrollingText->setFontAttributes(bold);
        refreshContents();
    });
    fitToFont();
    // The height follows the contents; only the place is the user's.
    WindowPlacement::keepGeometry(this, QStringLiteral("NewCall"), WindowPlacement::Kept::PositionOnly);
}

QVNewCallWindow::~QVNewCallWindow()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    // Closing a window that still has the focus ends the field's edit: nothing of it may reach
    // this window, already half gone, through the controller.
    disconnect(&m_controller, nullptr, this, nullptr);
    m_ui->callNumberTextField->setDelegate(nullptr);
}

void QVNewCallWindow::fitToFont()
{
    // The name's line holds the marquee's large font.
    m_ui->scrollingText->setFixedHeight(qMax(24, QFontMetrics(m_ui->scrollingText->fontAttributes().font).height()));
    QWidget *options = m_ui->optionsArea;
    options->setFixedHeight(qMax(optionsHeight - 8, options->layout()->sizeHint().height()));
    const QMargins margins = layout()->contentsMargins();
    const int least = std::max(options->minimumSizeHint().width() + margins.left() + margins.right(),
        layout()->minimumSize().width());
    const int width = std::max(int(windowWidth), least);
    setFixedWidth(width);
    resize(width, sizeHint().height());
}

void QVNewCallWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The marquee's font is the window's, scaled: taken anew before the sizes.
        ScrollingTextView::FontAttributes bold = m_ui->scrollingText->fontAttributes();
        bold.font = marqueeFont(font());
        m_ui->scrollingText->setFontAttributes(bold);
        fitToFont();
    }
}

TokenSearchField *QVNewCallWindow::numberField() const { return m_ui->callNumberTextField; }
ScrollingTextView *QVNewCallWindow::marquee() const { return m_ui->scrollingText; }
QComboBox *QVNewCallWindow::extensionSelection() const { return m_ui->_extensionSelection; }
QComboBox *QVNewCallWindow::lineSelection() const { return m_ui->_lineSelection; }
QComboBox *QVNewCallWindow::cbcSelection() const { return m_ui->_cbcSelection; }
QWidget *QVNewCallWindow::hideOwnNumberBox() const { return m_ui->_hideOwnNumber; }
QWidget *QVNewCallWindow::optionsToggle() const { return m_ui->_toogleSettings; }
QWidget *QVNewCallWindow::gearButton() const { return m_ui->_toogleSettingsBtn; }
QWidget *QVNewCallWindow::callButton() const { return m_ui->_callButton; }
QWidget *QVNewCallWindow::optionsArea() const { return m_ui->optionsArea; }
QString QVNewCallWindow::contactNameText() const { return m_ui->_contactName->text(); }

void QVNewCallWindow::showWindow()
{
    const bool fade = !isVisible() && animateWindows() && WindowPlacement::programPlacesWindows();
    if (fade)
        setWindowOpacity(0.0);
    // Not hidden under the call monitor when that stays on top.
    FloatingWindows::openOver(this);
    show();
    raise();
    activateWindow();
    m_ui->callNumberTextField->setStringValue(QString());
    m_ui->callNumberTextField->setFocus(Qt::OtherFocusReason);
    if (fade) {
        auto *animation = new QPropertyAnimation(this, "windowOpacity", this);
        animation->setDuration(200);
        animation->setEndValue(1.0);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void QVNewCallWindow::fillPopup(QComboBox *popup, const QList<PopupItem> &items, int index)
{
    const QSignalBlocker blocker(popup);
    popup->clear();
    for (const PopupItem &item : items) {
        if (item.separator) {
            popup->insertSeparator(popup->count());
            continue;
        }
        popup->addItem(item.title, item.value);
        if (!item.enabled) {
            if (auto *model = qobject_cast<QStandardItemModel *>(popup->model()))
                model->item(popup->count() - 1)->setEnabled(false);
        }
    }
    popup->setCurrentIndex(index);
}

void QVNewCallWindow::refreshChoices()
{
    fillPopup(m_ui->_extensionSelection, m_controller.extensionItems(), m_controller.extensionIndex());
    fillPopup(m_ui->_lineSelection, m_controller.lineItems(), m_controller.lineIndex());
    fillPopup(m_ui->_cbcSelection, m_controller.cbcItems(), m_controller.cbcIndex());
    {
        const QSignalBlocker box(m_ui->_hideOwnNumber);
        m_ui->_hideOwnNumber->setChecked(m_controller.hideOwnNumber());
    }
    {
        const QSignalBlocker toggle(m_ui->_toogleSettings);
        m_ui->_toogleSettings->setChecked(m_controller.optionsShown());
        const QSignalBlocker gear(m_ui->_toogleSettingsBtn);
        m_ui->_toogleSettingsBtn->setChecked(m_controller.optionsShown());
    }
    const bool enabled = m_controller.optionsEnabled();
    m_ui->_extensionSelection->setEnabled(enabled);
    m_ui->_lineSelection->setEnabled(enabled);
    m_ui->_hideOwnNumber->setEnabled(enabled);
    m_ui->_cbcSelection->setEnabled(m_controller.cbcEnabled());
    m_ui->cbcPanelButton->setEnabled(enabled);
}

void QVNewCallWindow::refreshContents()
{
    // Names and numbers from the address book and the router: without their direction controls.
    const QString marqueeText = OutsideText::shown(m_controller.marqueeText());
    if (m_ui->scrollingText->string() != marqueeText)
        m_ui->scrollingText->setString(marqueeText);
    m_ui->scrollingText->setToolTip(OutsideText::shown(m_controller.toolTip()).toHtmlEscaped());
    m_ui->_contactName->setText(OutsideText::shown(m_controller.contactNameText()));
    QPalette palette = m_ui->_contactName->palette();
    palette.setColor(QPalette::WindowText, m_controller.contactNameIsWarning()
                                               ? PaletteTones::adapt(this->palette(), QColor(0xb0, 0x20, 0x20), PaletteTones::Surface::Window)
                                               : PaletteTones::grey(this->palette(), 0.482, PaletteTones::Surface::Window));
    m_ui->_contactName->setPalette(palette);
    // With nothing to show, the name lines are hidden; their room stays.
    const bool empty = marqueeText.isEmpty() && m_controller.contactNameText().isEmpty();
    m_ui->scrollingText->setVisible(!empty);
    m_ui->_contactName->setVisible(!empty);
    PersonImages::setImageForPersonID(m_controller.personID(), m_ui->_contactImage, true);
}

void QVNewCallWindow::setCallOptionsFrameToState(bool shown, bool animated)
{
    if (m_ui->optionsArea->isHidden() != shown)
        return;
    // The window grows or shrinks by the options area downwards: its top edge stays.
    const QRect frame = geometry();
    m_ui->optionsArea->setVisible(shown);
    layout()->activate();
    const QRect target(frame.topLeft(), QSize(frame.width(), sizeHint().height()));
    if (animated && isVisible() && animateWindows()) {
        auto *animation = new QPropertyAnimation(this, "geometry", this);
        animation->setDuration(150);
        animation->setEndValue(target);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        setGeometry(target);
    }
}

QDialog *QVNewCallWindow::callByCallPanel()
{
    if (m_cbcPanel)
        return m_cbcPanel;
    m_cbcPanel = new QDialog(this, Qt::Sheet);
    m_cbcPanel->setWindowTitle(tr_(QStringLiteral("dialCallByCallManual")));
    auto *layout = new QVBoxLayout(m_cbcPanel);
    auto *label = new QLabel(tr_(QStringLiteral("dialCallByCallPrefix")), m_cbcPanel);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    m_cbcNumber = new QLineEdit(m_cbcPanel);
    layout->addWidget(m_cbcNumber);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, m_cbcPanel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, m_cbcPanel, [this] {
        m_controller.actionCallByCallPanel(m_cbcNumber->text());
        m_cbcPanel->accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, m_cbcPanel, &QDialog::reject);
    return m_cbcPanel;
}

QLineEdit *QVNewCallWindow::callByCallNumber()
{
    callByCallPanel();
    return m_cbcNumber;
}

void QVNewCallWindow::openCallByCallPanel()
{
    callByCallPanel()->open();
}

} // namespace quorvel
