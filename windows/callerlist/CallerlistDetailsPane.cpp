/*
 * Shows the source's details of the selected call or message in a fixed-height bar of white
 * labels, pictures and buttons. showDetails redraws it all from shownDetails whenever the source
 * sends detailsChanged. The play and fax buttons follow VoicemailFaxView's signals through
 * showPlayButton. The more menu's five items call the source's slots or saveVoicemailFax, and are
 * enabled by isMoreMenuItemEnabled each time they are shown. Saving asks for a file through
 * m_chooseFile and reports a failure in a message box.
 */
#include "CallerlistDetailsPane.h"

#include "CallerlistImages.h"
#include "DataProblems.h"
#include "FontScale.h"
#include "LocalizedStrings.h"
#include "OutsideText.h"
#include "PersonImages.h"
#include "QVCallinglistDataSource.h"
#include "QVContextButton.h"
#include "VoicemailFaxView.h"

#include <QFileDialog>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QToolButton>

namespace quorvel {

namespace {

// A bold label in the scaled font, white with a black shadow one pixel down and no blur,
// selectable by mouse.
QLabel *textField(QWidget *parent, qreal scale)
{
    auto *label = new QLabel(parent);
    // Names and numbers come from outside: never read as markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = scaledFont(label->font(), scale);
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    auto *shadow = new QGraphicsDropShadowEffect(label);
    shadow->setOffset(0, 1);
    shadow->setBlurRadius(0);
    shadow->setColor(Qt::black);
    label->setGraphicsEffect(shadow);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A flat tool button with a 24×24 picture and a translated tool-tip.
QToolButton *paneButton(QWidget *parent, const QString &image, const QString &toolTipKey)
{
    auto *button = new QToolButton(parent);
    button->setIcon(CallerlistImages::icon(image));
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    button->setToolTip(tr_(toolTipKey));
    return button;
}

} // namespace

CallerlistDetailsPane::CallerlistDetailsPane(QVCallinglistDataSource &source, QWidget *parent)
    : QWidget(parent), m_source(source), m_personImage(new QLabel(this)), m_stateImage(new QLabel(this)),
      m_callLabel(textField(this, 1.05)), m_phoneNumber(textField(this, 0.9)), m_date(textField(this, 0.9)),
      m_duration(textField(this, 0.9)), m_memo(textField(this, 0.9)), m_play(paneButton(this, QStringLiteral("play"), QStringLiteral("detailsPlay"))),
      m_pdf(paneButton(this, QStringLiteral("pdf"), QStringLiteral("detailsShowFax"))),
      m_more(new QVContextButton(this)), m_help(paneButton(this, QStringLiteral("help"), QStringLiteral("detailsHelp"))),
      m_moreMenu(new QMenu(this))
{
    setFixedHeight(paneHeight);
    m_personImage->setFixedSize(64, 64);
    m_personImage->setScaledContents(true);
    m_stateImage->setFixedSize(32, 32);

    m_more->setText(tr_(QStringLiteral("detailsMore")));
    m_more->setMenu(m_moreMenu);
    // The order of the keys makes items 1 to 5 match isMoreMenuItemEnabled and
    // CallerlistDetails::moreMenu. The connections below use indexes 0 to 4.
    for (const char *key : { "CallNumber", "detailsOpenCard", "newMemo", "ShowAllCallsToNumber", "detailsSaveCopy" })
        m_moreItems << m_moreMenu->addAction(tr_(QString::fromLatin1(key)));
    connect(m_moreItems.at(0), &QAction::triggered, &m_source, &QVCallinglistDataSource::callNumber);
    connect(m_moreItems.at(1), &QAction::triggered, &m_source, &QVCallinglistDataSource::openContact);
    connect(m_moreItems.at(2), &QAction::triggered, &m_source, &QVCallinglistDataSource::openMemo);
    connect(m_moreItems.at(3), &QAction::triggered, &m_source, &QVCallinglistDataSource::showAllCallsOfNumber);
    connect(m_moreItems.at(4), &QAction::triggered, this, &CallerlistDetailsPane::saveVoicemailFax);
    // Enabled by the shown entry, not automatically.
    connect(m_moreMenu, &QMenu::aboutToShow, this, &CallerlistDetailsPane::showMoreMenu);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setHorizontalSpacing(10);
    layout->setVerticalSpacing(2);
    // Column 0 holds the picture over four rows, column 1 the call state and columns 2 to 4 the
    // texts, with column 4 stretched. Columns 5 and 6 hold the buttons.
    layout->addWidget(m_personImage, 0, 0, 4, 1, Qt::AlignVCenter);
    layout->addWidget(m_stateImage, 0, 1, 1, 1, Qt::AlignTop);
    layout->addWidget(m_callLabel, 0, 2, 1, 3);
    layout->addWidget(m_phoneNumber, 1, 2, 1, 3);
    layout->addWidget(m_date, 2, 2);
    layout->addWidget(m_duration, 2, 3);
    // The memo's subject: a call with a memo says so where its details are read.
    m_memo->setObjectName(QStringLiteral("detailsMemo"));
    // An ignored width lets a long subject be cut off instead of widening the pane.
    m_memo->setSizePolicy(QSizePolicy::Ignored, m_memo->sizePolicy().verticalPolicy());
    layout->addWidget(m_memo, 3, 2, 1, 3);
    layout->setColumnStretch(4, 1);
    layout->addWidget(m_play, 0, 5, 2, 1, Qt::AlignVCenter);
    layout->addWidget(m_pdf, 0, 6, 2, 1, Qt::AlignVCenter);
    layout->addWidget(m_more, 2, 5, 1, 2, Qt::AlignRight);
    layout->addWidget(m_help, 3, 6, Qt::AlignRight);

    VoicemailFaxView *view = source.voicemailFax();
    connect(m_play, &QToolButton::clicked, view, &VoicemailFaxView::toogleVoicemail);
    connect(m_pdf, &QToolButton::clicked, view, &VoicemailFaxView::showPDF);
    connect(m_help, &QToolButton::clicked, &m_source, &QVCallinglistDataSource::showHelpTooltip);
    connect(view, &VoicemailFaxView::playButtonChanged, this, &CallerlistDetailsPane::showPlayButton);
    connect(view, &VoicemailFaxView::playFailed, this,
        [this](const QString &message) { QMessageBox::warning(window(), windowTitle(), message); });
    // The fax button's change also goes to showPlayButton, which sets both buttons.
    connect(view, &VoicemailFaxView::pdfButtonChanged, this, &CallerlistDetailsPane::showPlayButton);
    connect(&source, &QVCallinglistDataSource::detailsChanged, this, &CallerlistDetailsPane::showDetails);
    // The default suffix is the filter without "*.", so "*.pdf" gives "pdf". A cancelled dialog
    // returns an empty path.
    m_chooseFile = [this](const QString &filter) {
        QFileDialog dialog(window());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(filter);
        dialog.setDefaultSuffix(filter.mid(2));
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    // Filled once now, since detailsChanged only reports later changes.
    showDetails();
}

CallerlistDetailsPane::~CallerlistDetailsPane() = default;

QAction *CallerlistDetailsPane::moreMenuItem(int item) const
{
    // Items count from 1; outside 1 to 5, value gives a null action.
    return m_moreItems.value(item - 1);
}

void CallerlistDetailsPane::showDetails()
{
    const CallerlistDetails &details = m_source.shownDetails();
    m_callLabel->setText(OutsideText::shown(details.callLabel));
    m_phoneNumber->setText(OutsideText::shown(details.phoneNumber));
    m_date->setText(details.date);
    m_duration->setText(details.duration);
    m_memo->setText(details.memo);
    // A rich-text tool-tip, so the subject is escaped and not read as markup.
    m_memo->setToolTip(details.memo.isEmpty() ? QString() : Qt::convertFromPlainText(details.memo));
    m_memo->setVisible(!details.memo.isEmpty());
    m_stateImage->setPixmap(CallerlistImages::icon(details.stateImage).pixmap(32, 32));
    PersonImages::setImageForPersonID(details.personId, m_personImage, true);
    m_play->setVisible(details.playVisible);
    m_pdf->setVisible(details.pdfVisible);
    // Help is shown only when there is a help address.
    m_help->setVisible(!QVCallinglistDataSource::helpURL().isEmpty());
    showPlayButton();
    showMoreMenu();
}

void CallerlistDetailsPane::showPlayButton()
{
    const VoicemailFaxView *view = m_source.voicemailFax();
    m_play->setEnabled(view->isPlayEnabled());
    // The button follows the player, also when a message ends by itself.
    const bool playing = view->isPlaying();
    m_play->setIcon(CallerlistImages::icon(playing ? QStringLiteral("pause") : QStringLiteral("play")));
    m_play->setToolTip(tr_(playing ? QStringLiteral("detailsPause") : QStringLiteral("detailsPlay")));
    m_pdf->setEnabled(view->isPDFEnabled());
    showMoreMenu();
}

void CallerlistDetailsPane::showMoreMenu()
{
    for (int item = 1; item <= m_moreItems.size(); ++item)
        m_moreItems.at(item - 1)->setEnabled(m_source.isMoreMenuItemEnabled(item));
}

bool CallerlistDetailsPane::saveVoicemailFax()
{
    VoicemailFaxView *view = m_source.voicemailFax();
    // Without a saveable message or a chooser nothing is asked and false is returned.
    if (!view->canSave() || !m_chooseFile)
        return false;
    // The selected group decides the type: the fax group saves a PDF, any other a WAV.
    const bool fax = m_source.selCLGrp() == VoicemailFaxView::faxRow;
    const QString target = m_chooseFile(fax ? QStringLiteral("*.pdf") : QStringLiteral("*.wav"));
    if (target.isEmpty())
        return false;
    if (const Result<void> saved = view->saveVoicemailFax(target); !saved) {
        // The reason (a full disk, a folder without write access) is said with it.
        const QString text = saved.message().isEmpty() ? tr_(QStringLiteral("saveCopyFailed"))
                                                       : DataProblems::writeFailureText(target, saved.message());
        QMessageBox::warning(window(), windowTitle(), text);
        return false;
    }
    return true;
}

void CallerlistDetailsPane::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Light at the top, darker at the bottom, with a dark line along the top edge as a border.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor::fromRgbF(0.42f, 0.45f, 0.50f));
    gradient.setColorAt(1, QColor::fromRgbF(0.22f, 0.24f, 0.28f));
    painter.fillRect(rect(), gradient);
    painter.setPen(QColor::fromRgbF(0.15f, 0.15f, 0.17f));
    painter.drawLine(0, 0, width(), 0);
}

} // namespace quorvel
