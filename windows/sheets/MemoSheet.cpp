#include "MemoSheet.h"

#include "LocalizedStrings.h"
#include "MemoSheetController.h"
#include "OutsideText.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace quorvel {

MemoSheet::MemoSheet(MemoSheetController &controller, QWidget *parent)
    : QDialog(parent, Qt::Sheet)
    , m_controller(controller)
    , m_subject(new QLineEdit(this))
    , m_note(new QPlainTextEdit(this))
    , m_failure(new QLabel(this))
    , m_callTitle(new QLabel(this))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr_(QStringLiteral("newMemo")));
    m_subject->setObjectName(QStringLiteral("memoSheetSubject"));
    m_note->setObjectName(QStringLiteral("memoSheetNote"));
    // Tab moves on to Done, as in the other fields; Return starts a new line and Ctrl+Return is
    // Done.
    m_note->setTabChangesFocus(true);
    auto *form = new QFormLayout(this);
    // Which call the memo is for: names and numbers from outside, never markup.
    m_callTitle->setObjectName(QStringLiteral("memoSheetCall"));
    m_callTitle->setTextFormat(Qt::PlainText);
    m_callTitle->setWordWrap(true);
    m_callTitle->hide();
    form->addRow(m_callTitle);
    form->addRow(tr_(QStringLiteral("memoSheetSubject")), m_subject);
    form->addRow(tr_(QStringLiteral("memoSheetNote")), m_note);
    m_failure->setObjectName(QStringLiteral("memoSheetFailure"));
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setWordWrap(true);
    m_failure->hide();
    form->addRow(m_failure);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr_(QStringLiteral("memoSheetDone")));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &MemoSheet::finishEditing);
    // The texts reach the controller as they are typed: a sheet ended by its window closing
    // still saves what was written.
    connect(m_subject, &QLineEdit::textChanged, this, [this](const QString &text) { m_controller.setSubject(text); });
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] { m_controller.setBody(m_note->toPlainText()); });
    resize(320, 220);
}

MemoSheet::~MemoSheet() = default;

void MemoSheet::load()
{
    const QString subject = m_controller.subject();
    const QString body = m_controller.body();
    m_subject->setText(subject);
    m_note->setPlainText(body);
    const QString title = OutsideText::shown(m_controller.callTitle());
    m_callTitle->setText(title);
    m_callTitle->setVisible(!title.isEmpty());
    setWindowTitle(tr_(m_controller.editsStoredMemo() ? QStringLiteral("editMemo") : QStringLiteral("newMemo")));
    m_failure->clear();
    m_failure->hide();
    m_subject->setFocus();
}

void MemoSheet::reject()
{
    finishEditing();
}

void MemoSheet::finishEditing()
{
    // The owner saves on this signal; when nothing could be stored the sheet stays open with
    // the texts as typed and says why.
    emit finishedEditing();
    const QString failure = m_controller.saveError();
    m_failure->setText(failure);
    m_failure->setVisible(!failure.isEmpty());
}

} // namespace quorvel
