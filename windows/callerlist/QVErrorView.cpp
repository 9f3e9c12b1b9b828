/*
 * Grey panel that covers a widget and shows a translated load-failure message, optionally followed
 * by a reason. The constructor makes it a child of the covered widget and sizes it to match. It
 * then listens to that widget's resize events through an event filter and starts hidden.
 */
#include "QVErrorView.h"

#include "LocalizedStrings.h"
#include "PaletteTones.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvel {

QVErrorView::QVErrorView(QWidget *covered) : QWidget(covered), m_label(new QLabel(this))
{
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setText(tr_(QStringLiteral("VoicemailFaxLoadFailed")));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(m_label);
    // The panel takes its initial size here; later resizes of the covered widget reach it through
    // eventFilter.
    setGeometry(covered->rect());
    covered->installEventFilter(this);
    hide();
}

QVErrorView::~QVErrorView() = default;

QString QVErrorView::text() const
{
    return m_label->text();
}

void QVErrorView::setReason(const QString &reason)
{
    const QString general = tr_(QStringLiteral("VoicemailFaxLoadFailed"));
    // A reason that is only blanks counts as empty; otherwise it goes under the general text after
    // one blank line.
    m_label->setText(reason.trimmed().isEmpty() ? general : general + QStringLiteral("\n\n") + reason.trimmed());
}

void QVErrorView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), PaletteTones::grey(palette(), 0.897, PaletteTones::Surface::Window));
}

bool QVErrorView::eventFilter(QObject *watched, QEvent *event)
{
    // The event is passed on afterwards, so the covered widget handles its resize as usual.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

} // namespace quorvel
