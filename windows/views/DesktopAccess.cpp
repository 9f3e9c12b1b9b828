#include "DesktopAccess.h"

#include "LocalizedStrings.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>

namespace quorvel::DesktopAccess {

namespace {

// Marks the names and descriptions set here, so that they follow their tool tip and never
// replace one the code gave.
constexpr char kNamedFromToolTip[] = "quorvel_nameFromToolTip";
constexpr char kDescribedFromToolTip[] = "quorvel_descriptionFromToolTip";
constexpr char kWindowKeys[] = "quorvel_windowKeys";

QString plainText(const QString &text)
{
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText().trimmed() : text;
}

bool isMultiLineEditor(const QWidget *widget)
{
    if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
        return !edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return !edit->isReadOnly();
    return false;
}

// The line edit's own clear button: an icon without a text of its own.
bool isClearButton(const QToolButton *button)
{
    return button->defaultAction()
        && button->defaultAction()->objectName() == QLatin1String("_q_qlineeditclearaction");
}

// A button that shows a picture or a sign ("+", "?", "…") says nothing a screen reader can read.
bool saysNothing(const QString &text)
{
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

void nameFromToolTip(QWidget *widget)
{
    if (auto *button = qobject_cast<QAbstractButton *>(widget); button && saysNothing(button->text())) {
        // Ours while it is still the name we gave: a name the program set since then stays.
        const QVariant given = button->property(kNamedFromToolTip);
        const bool ours = given.isValid() && given.toString() == button->accessibleName();
        if (button->accessibleName().isEmpty() || ours) {
            auto *tool = qobject_cast<QToolButton *>(button);
            QString name = plainText(button->toolTip());
            // A "?" button is a help button; what it helps with is its description.
            if (button->text() == QLatin1String("?"))
                name = tr_(QStringLiteral("assistant_help"));
            else if (tool && isClearButton(tool))
                name = tr_(QStringLiteral("clearField"));
            else if (tool && button->objectName() == QLatin1String("qt_toolbar_ext_button"))
                name = tr_(QStringLiteral("detailsMore")); // the tool bar's items that did not fit
            button->setAccessibleName(name);
            button->setProperty(kNamedFromToolTip, name);
        }
    }
    // Without a description of its own a widget is described by its tool tip, markup included.
    const QString tip = widget->toolTip();
    const QVariant given = widget->property(kDescribedFromToolTip);
    const bool ours = given.isValid() && given.toString() == widget->accessibleDescription();
    if (Qt::mightBeRichText(tip) && (widget->accessibleDescription().isEmpty() || ours)) {
        const QString description = plainText(tip);
        widget->setAccessibleDescription(description);
        widget->setProperty(kDescribedFromToolTip, description);
    } else if (ours) {
        widget->setAccessibleDescription(QString());
        widget->setProperty(kDescribedFromToolTip, QVariant());
    }
}

QPushButton *defaultButton(QWidget *window)
{
    const QList<QPushButton *> buttons = window->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (button->isDefault() && button->window() == window && button->isVisible() && button->isEnabled())
            return button;
    }
    return nullptr;
}

void openMenuBar(QWidget *window)
{
    const QList<QMenuBar *> bars = window->findChildren<QMenuBar *>();
    for (QMenuBar *bar : bars) {
        if (bar->window() != window || !bar->isVisible())
            continue;
        for (QAction *action : bar->actions()) {
            if (action->isVisible() && action->isEnabled() && action->menu()) {
                bar->setFocus(Qt::MenuBarFocusReason);
                bar->setActiveAction(action);
                return;
            }
        }
    }
}

void addWindowKeys(QWidget *window)
{
    if (window->property(kWindowKeys).toBool())
        return;
    window->setProperty(kWindowKeys, true);
    // Shortcuts, not key filters: a control that takes keys for itself (the hot-key recorder)
    // still gets them.
    auto *menu = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), window);
    QObject::connect(menu, &QShortcut::activated, window, [window] {
        QWidget *focus = window->focusWidget();
        openContextMenu(focus ? focus : window);
    });
    auto *bar = new QShortcut(QKeySequence(Qt::Key_F10), window);
    QObject::connect(bar, &QShortcut::activated, window, [window] { openMenuBar(window); });
}

// A list or table is named by its label as a field is, and a choice box by its label rather than
// by the choice it shows: neither looks for its label itself.
void nameFromLabel(QWidget *view)
{
    if (!view->accessibleName().isEmpty())
        return;
    for (QLabel *label : view->window()->findChildren<QLabel *>()) {
        if (label->buddy() == view) {
            view->setAccessibleName(QString(label->text()).remove(QLatin1Char('&')).trimmed());
            return;
        }
    }
    if (auto *group = qobject_cast<QGroupBox *>(view->parentWidget()))
        view->setAccessibleName(QString(group->title()).remove(QLatin1Char('&')));
}

void polish(QWidget *widget)
{
    if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
        view->setTabKeyNavigation(false);
        nameFromLabel(view);
    } else if (qobject_cast<QComboBox *>(widget)) {
        nameFromLabel(widget);
    }
    else if (auto *edit = qobject_cast<QTextEdit *>(widget); edit && edit->isReadOnly())
        edit->setTabChangesFocus(true);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget); plain && plain->isReadOnly())
        plain->setTabChangesFocus(true);
    nameFromToolTip(widget);
    if (widget->isWindow())
        addWindowKeys(widget);
}

bool isTab(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
}

class Rules final : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
            if (watched->isWidgetType())
                polish(static_cast<QWidget *>(watched));
            break;
        case QEvent::ToolTipChange:
            if (watched->isWidgetType())
                nameFromToolTip(static_cast<QWidget *>(watched));
            break;
        case QEvent::KeyPress:
            // Seen again for every parent the key travels up to: only its first stop counts.
            if (watched == QApplication::focusWidget())
                return keyPress(static_cast<QWidget *>(watched), static_cast<QKeyEvent *>(event));
            break;
        default:
            break;
        }
        return false;
    }

private:
    static bool keyPress(QWidget *widget, QKeyEvent *key)
    {
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (isTab(key) && modifiers.testFlag(Qt::ControlModifier) && isMultiLineEditor(widget)) {
            moveFocus(widget, key->key() == Qt::Key_Tab && !modifiers.testFlag(Qt::ShiftModifier));
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::ControlModifier) {
            if (QPushButton *button = defaultButton(widget->window())) {
                button->click();
                return true;
            }
        }
        return false;
    }
};

// A top-level window that is a plain widget reads as a window, not as an anonymous filler.
QAccessibleInterface *windowInterface(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget || !widget->isWindow())
        return nullptr;
    const QMetaObject *meta = widget->metaObject();
    while (meta && QByteArray(meta->className()).startsWith("quorvel::"))
        meta = meta->superClass();
    if (!meta || qstrcmp(meta->className(), "QWidget") != 0)
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

} // namespace

void install()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    qApp->installEventFilter(new Rules(qApp));
    QAccessible::installFactory(windowInterface);
    // Windows shown before this call are polished already.
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->testAttribute(Qt::WA_WState_Polished))
            polish(widget);
    }
}

void moveFocus(QWidget *widget, bool next)
{
    if (!widget)
        return;
    QWidget *window = widget->window();
    QWidget *candidate = widget;
    // The chain is a ring; the guard only ends a broken one.
    for (int step = 0; step < 10000; ++step) {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (!candidate || candidate == widget)
            return;
        if (candidate->window() == window && candidate->isVisible() && candidate->isEnabled()
            && (candidate->focusPolicy() & Qt::TabFocus) && !candidate->focusProxy()) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void openContextMenu(QWidget *widget)
{
    if (!widget || !widget->isEnabled())
        return;
    QRect at = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
        const QRect item = view->visualRect(view->currentIndex());
        at = item.isValid() ? QRect(view->viewport()->mapTo(view, item.topLeft()), item.size()) : QRect();
        if (at.isValid())
            at.setWidth(std::min(at.width(), view->viewport()->width()));
    }
    QPoint pos = at.isValid() && widget->rect().contains(at.center()) ? at.center() : widget->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &event);
}

} // namespace quorvel::DesktopAccess
