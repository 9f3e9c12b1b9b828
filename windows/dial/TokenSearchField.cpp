/*
 * Turns a line edit into a contact picker: typed text becomes a filter predicate on the
 * PhoneEntriesController, whose results a ResultChildWindow shows, and a choice becomes a token, a
 * one-element objectValue drawn as a rounded label over the text. The delegate supplies the
 * predicate, the token's display string, unique ids for typed numbers and the token's menu;
 * without a delegate the filter and display fall back to empty values. Key, focus and mouse
 * handlers all route into textDidChange, selectAction, selectOrSendAction and commitEditing, which
 * reset or adjust filter and token together.
 */
#include "TokenSearchField.h"

#include "OutsideText.h"
#include "PaletteTones.h"
#include "PhoneEntriesController.h"
#include "ResultChildWindow.h"
#include "SearchResultView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFrame>

namespace quorvel {

namespace {
// Characters that make a text a number to look up rather than a name to complete.
const QString kNumberCharacters = QStringLiteral("+/-1234567890 ");

// Only the ends are trimmed, so any other character left between them marks a name: "030 123"
// yields an empty string, "030 Mayer" yields "Mayer".
QString trimmedOfNumberCharacters(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && kNumberCharacters.contains(text.at(begin)))
        ++begin;
    while (end > begin && kNumberCharacters.contains(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}
} // namespace

TokenSearchField::TokenSearchField(QWidget *parent) : QLineEdit(parent)
{
    // textEdited fires for user edits only, not for setText, so programmatic text changes neither
    // drop the token nor refilter.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (hasToken())
            clearToken();
        textDidChange();
    });
}

TokenSearchField::~TokenSearchField() = default;

void TokenSearchField::setResultsController(PhoneEntriesController *controller)
{
    m_controller = controller;
    // Each call replaces any earlier result window along with its connection.
    m_childWindow = std::make_unique<ResultChildWindow>(controller, this);
    connect(m_childWindow->searchResultView(), &SearchResultView::entryChosen, this, &TokenSearchField::selectAction);
}

PhoneEntriesController *TokenSearchField::resultsController() const
{
    return m_controller;
}

void TokenSearchField::setObjectValue(const QStringList &value)
{
    m_objectValue = value;
    // Without a delegate the token keeps its value but has an empty display and shows no text.
    m_tokenDisplay = value.isEmpty() || !m_delegate
        ? QString()
        : OutsideText::shown(m_delegate->displayStringForRepresentedObject(value.first()));
    setText(value.isEmpty() ? QString() : m_tokenDisplay);
    // Escaping makes a name containing markup characters show literally in the tooltip.
    setToolTip(m_tokenDisplay.toHtmlEscaped());
    update();
}

void TokenSearchField::clearToken()
{
    // Only the token goes; the field's text is left to the caller.
    m_objectValue.clear();
    m_tokenDisplay.clear();
    setToolTip(QString());
    update();
}

void TokenSearchField::setStringValue(const QString &text)
{
    clearToken();
    setText(text);
    textDidChange();
}

void TokenSearchField::textDidChange()
{
    if (!m_controller)
        return;
    // Without a delegate the filter falls back to a default-constructed predicate.
    m_controller->setFilterPredicate(m_delegate ? m_delegate->searchPredicateForSearchString(text())
                                                : ContactSearchPredicate());
    // An existing selection is kept, and an empty result has nothing to select. Example: "Ma"
    // selects the first result at once, while "030 123" leaves the list unselected until the user
    // picks.
    if (!m_controller->selectionIndexes().isEmpty() || m_controller->arrangedObjects().isEmpty())
        return;
    // A name is completed to the first person found; a number waits for a choice.
    if (!trimmedOfNumberCharacters(text()).isEmpty())
        m_controller->setSelectionIndex(0);
}

void TokenSearchField::selectAction()
{
    if (!m_controller)
        return;
    const auto selected = m_controller->selectedObjects();
    if (!selected.isEmpty())
        setObjectValue({selected.first()->uniqueID});
    // The filter returns to the default predicate whether or not anything was chosen.
    m_controller->setFilterPredicate(ContactSearchPredicate());
}

void TokenSearchField::selectOrSendAction()
{
    if (m_controller && !m_controller->selectionIndexes().isEmpty()) {
        selectAction();
    } else if (m_controller && !m_controller->arrangedObjects().isEmpty()) {
        // The typed text is read first; a number the delegate knows becomes its entry's id,
        // otherwise the raw text is the token. With no results at all the text stays untokenised,
        // yet action is still emitted.
        const QString typed = text();
        m_controller->setFilterPredicate(ContactSearchPredicate());
        const QString uniqueID = m_delegate ? m_delegate->uniqueIDForNumber(typed) : QString();
        setObjectValue({uniqueID.isEmpty() ? typed : uniqueID});
    }
    emit action();
}

bool TokenSearchField::event(QEvent *event)
{
    // Tab chooses before the focus moves on (QWidget takes Tab before keyPressEvent sees it).
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab)
        selectAction();
    return QLineEdit::event(event);
}

void TokenSearchField::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Down:
        // Up and Down move the selection and still reach QLineEdit afterwards.
        if (m_controller)
            m_controller->selectNext();
        break;
    case Qt::Key_Up:
        if (m_controller)
            m_controller->selectPrevious();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return and Enter stop here, so QLineEdit never handles them; the field's action signal
        // takes their place.
        selectOrSendAction();
        event->accept();
        return;
    case Qt::Key_Escape:
        // An empty field has nothing to drop: Escape goes on to the window, which closes.
        if (!hasToken() && text().isEmpty()) {
            // Ignoring the event lets it propagate to the parent.
            event->ignore();
            return;
        }
        clearToken();
        setText(QString());
        // setText does not emit textEdited, so the filter is refreshed by hand.
        textDidChange();
        event->accept();
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (hasToken()) {
            // A token goes as a whole.
            clearToken();
            setText(QString());
            textDidChange();
            event->accept();
            return;
        }
        break;
    default:
        // Only a printable character replaces a token; QLineEdit then inserts it into the emptied
        // field, and its textEdited refilters.
        if (hasToken() && !event->text().isEmpty() && event->text().at(0).isPrint()) {
            // Typing replaces the token.
            clearToken();
            setText(QString());
        }
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void TokenSearchField::focusOutEvent(QFocusEvent *event)
{
    // A click into the result list is no leaving of the field.
    const bool toList = event->reason() == Qt::PopupFocusReason
        || (event->reason() == Qt::ActiveWindowFocusReason && QApplication::activeWindow() == m_childWindow.get());
    // Focus moving to a popup or to the result window keeps the edit open; any other loss commits
    // it.
    if (!toList)
        commitEditing();
    QLineEdit::focusOutEvent(event);
}

void TokenSearchField::commitEditing()
{
    // The selected entry is taken first; only if that yields no token does the typed text become
    // one, its display looked up from the delegate with the text as value.
    selectAction();
    // Finishing the edit makes a typed text the token.
    if (!hasToken() && !text().isEmpty())
        setObjectValue({text()});
}

QRect TokenSearchField::tokenRect() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect content = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    // The extra 28 leaves 8 pixels before the text and 18 after it for the arrow, plus 2; the
    // label is capped at the content width less 2 and inset 1 from the left and 2 at top and
    // bottom.
    const int textWidth = fontMetrics().horizontalAdvance(m_tokenDisplay) + 28;
    return QRect(content.left() + 1, content.top() + 2, qMin(textWidth, content.width() - 2), content.height() - 4);
}

void TokenSearchField::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    if (!hasToken())
        return;
    // The token is drawn as a rounded label with a menu arrow over the field's text.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect content = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    // Covering the content area with Base hides the text QLineEdit just drew, so only the token
    // shows.
    painter.fillRect(content, palette().color(QPalette::Base));
    const QRect token = tokenRect();
    QPainterPath path;
    // Half-pixel insets put the one-pixel outline on pixel centres, and a radius of half the
    // height makes both ends fully round.
    path.addRoundedRect(QRectF(token).adjusted(0.5, 0.5, -0.5, -0.5), token.height() / 2.0, token.height() / 2.0);
    painter.fillPath(path, PaletteTones::adapt(palette(), QColor(0xdb, 0xe6, 0xf8)));
    painter.setPen(PaletteTones::adapt(palette(), QColor(0xa4, 0xbd, 0xec)));
    painter.drawPath(path);
    painter.setPen(palette().color(QPalette::Text));
    const QRect textRect = token.adjusted(8, 0, -18, 0);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(m_tokenDisplay, Qt::ElideMiddle, textRect.width()));
    // The arrow is a downward triangle 7 wide and 4 tall, centred 10 pixels in from the token's
    // right edge, in the space textRect leaves free.
    const QPointF arrow(token.right() - 10, token.center().y() + 1);
    QPainterPath triangle;
    triangle.moveTo(arrow + QPointF(-3.5, -2));
    triangle.lineTo(arrow + QPointF(3.5, -2));
    triangle.lineTo(arrow + QPointF(0, 2));
    triangle.closeSubpath();
    painter.fillPath(triangle, PaletteTones::adapt(palette(), QColor(0x4a, 0x6f, 0xb5)));
}

std::unique_ptr<QMenu> TokenSearchField::tokenMenu()
{
    // Both a token and a delegate are needed, since the items come from the delegate for the
    // token's first value.
    if (!hasToken() || !m_delegate)
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    menu->setTitle(QStringLiteral("TokenMenu"));
    for (const TokenMenuItem &item : m_delegate->menuForRepresentedObject(m_objectValue.first())) {
        // Numbers and labels from the address book: an "&" in them is no shortcut mark.
        QAction *action = menu->addAction(QString(item.title).replace(QLatin1Char('&'), QLatin1String("&&")));
        // Only checked items are made checkable, so unchecked ones show no check mark.
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
        // The item is captured by value, and the delegate is checked again when the action fires,
        // since setDelegate can clear it meanwhile.
        connect(action, &QAction::triggered, this, [this, item] {
            if (m_delegate)
                m_delegate->tokenMenuItemChosen(item);
        });
    }
    return menu;
}

void TokenSearchField::contextMenuEvent(QContextMenuEvent *event)
{
    // When a token menu exists it replaces QLineEdit's standard context menu.
    if (auto menu = tokenMenu()) {
        menu->exec(event->globalPos());
        return;
    }
    QLineEdit::contextMenuEvent(event);
}

void TokenSearchField::mousePressEvent(QMouseEvent *event)
{
    // A left click on the token takes focus and opens its menu under the token; the click is
    // consumed even without a menu, so it never reaches QLineEdit.
    if (hasToken() && event->button() == Qt::LeftButton && tokenRect().contains(event->position().toPoint())) {
        setFocus(Qt::MouseFocusReason);
        if (auto menu = tokenMenu())
            menu->exec(mapToGlobal(tokenRect().bottomLeft()));
        return;
    }
    QLineEdit::mousePressEvent(event);
}

} // namespace quorvel
