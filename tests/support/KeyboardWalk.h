#pragma once

#include <QAccessible>
#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <functional>

namespace quorvel::test {

// A keyboard user's and a screen reader's view of a shown window, for the tests of every window.

// How a widget is named in a failure message.
inline QString describe(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("(none)");
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('#') + widget->objectName();
}

// The controls of window that Tab should reach: shown, enabled, taking the focus by Tab, and not
// handing it to a proxy.
inline QList<QWidget *> tabControls(QWidget *window)
{
    QList<QWidget *> controls;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget->window() == window && widget->isVisible() && widget->isEnabled()
            && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
            controls << widget;
    }
    return controls;
}

struct TabWalk
{
    QList<QWidget *> visited; // in the order Tab reached them, from the focus at the start
    QString trap;             // the control where a Tab did not move on, when one did not
};

// Presses Tab (Shift+Tab when backwards) until the focus comes back to where it started, at
// most steps times. Only keys: the focus moves as the user's keyboard moves it.
inline TabWalk walkTabChain(QWidget *window, bool backwards = false, int steps = 200)
{
    TabWalk walk;
    QWidget *start = QApplication::focusWidget();
    if (!start || start->window() != window) {
        walk.trap = QStringLiteral("no focus in the window at the start");
        return walk;
    }
    walk.visited << start;
    QWidget *last = start;
    for (int step = 0; step < steps; ++step) {
        QTest::keyClick(last, backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget *now = QApplication::focusWidget();
        if (now == start)
            return walk;
        if (!now || now == last || now->window() != window) {
            walk.trap = describe(last) + QStringLiteral(" kept the focus or gave it to ") + describe(now);
            return walk;
        }
        if (walk.visited.contains(now)) {
            walk.trap = QStringLiteral("a loop without the start (%1), at ").arg(describe(start)) + describe(now);
            return walk;
        }
        walk.visited << now;
        last = now;
    }
    walk.trap = QStringLiteral("the chain did not come back in %1 steps").arg(steps);
    return walk;
}

// Every Tab control of window reached by Tab alone, forwards and backwards, without a trap; "" when
// so, else what failed.
inline QString tabReachesEveryControl(QWidget *window)
{
    const TabWalk forwards = walkTabChain(window);
    if (!forwards.trap.isEmpty())
        return QStringLiteral("Tab: ") + forwards.trap;
    QStringList missed;
    for (QWidget *control : tabControls(window)) {
        if (!forwards.visited.contains(control))
            missed << describe(control);
    }
    if (!missed.isEmpty())
        return QStringLiteral("never reached by Tab: ") + missed.join(QStringLiteral(", "));
    const TabWalk backwards = walkTabChain(window, true);
    if (!backwards.trap.isEmpty())
        return QStringLiteral("Shift+Tab: ") + backwards.trap;
    if (backwards.visited.size() != forwards.visited.size())
        return QStringLiteral("Shift+Tab reached %1 controls, Tab %2").arg(backwards.visited.size()).arg(forwards.visited.size());
    return {};
}

// The roles that a screen reader announces by their name.
inline bool isNamedRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::HotkeyField:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::Slider:
    case QAccessible::PageTab:
    case QAccessible::Window:
    case QAccessible::Dialog:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::ToolBar:
        return true;
    default:
        return false;
    }
}

// Walks the accessible tree under iface (tables: their header and first rows only).
inline void walkAccessible(QAccessibleInterface *iface, const std::function<void(QAccessibleInterface *)> &visit, int depth = 0)
{
    if (!iface || !iface->isValid() || depth > 40)
        return;
    visit(iface);
    const int children = std::min(iface->childCount(), 400);
    for (int i = 0; i < children; ++i)
        walkAccessible(iface->child(i), visit, depth + 1);
}

// The controls of window a screen reader cannot name: shown, of a named role, with an empty name.
inline QStringList namelessControls(QWidget *window)
{
    QStringList nameless;
    walkAccessible(QAccessible::queryAccessibleInterface(window), [&](QAccessibleInterface *iface) {
        if (iface->state().invisible || !isNamedRole(iface->role()))
            return;
        if (iface->text(QAccessible::Name).trimmed().isEmpty()) {
            const auto *widget = qobject_cast<const QWidget *>(iface->object());
            nameless << QStringLiteral("%1 (role %2)").arg(widget ? describe(widget) : QStringLiteral("?")).arg(int(iface->role()));
        }
    });
    return nameless;
}

// Names that more than one shown field of window carries, so that a screen reader cannot tell the
// fields apart.
inline QStringList sharedFieldNames(QWidget *window)
{
    QStringList names;
    QStringList shared;
    walkAccessible(QAccessible::queryAccessibleInterface(window), [&](QAccessibleInterface *iface) {
        const QAccessible::Role role = iface->role();
        if (iface->state().invisible
            || (role != QAccessible::EditableText && role != QAccessible::ComboBox && role != QAccessible::SpinBox))
            return;
        const QString name = iface->text(QAccessible::Name).trimmed();
        if (names.contains(name) && !shared.contains(name))
            shared << name;
        names << name;
    });
    return shared;
}

// The texts a screen reader reads for the cells of row of the table or list view.
inline QStringList accessibleRow(QWidget *view, int row)
{
    QStringList cells;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
    QAccessibleTableInterface *table = iface ? iface->tableInterface() : nullptr;
    if (!table)
        return cells;
    for (int column = 0; column < table->columnCount(); ++column) {
        QAccessibleInterface *cell = table->cellAt(row, column);
        cells << (cell ? cell->text(QAccessible::Name) : QString());
    }
    return cells;
}

// The names a screen reader gives the columns of a table view.
inline QStringList accessibleColumns(QWidget *view)
{
    QStringList names;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
    QAccessibleTableInterface *table = iface ? iface->tableInterface() : nullptr;
    if (!table)
        return names;
    for (int column = 0; column < table->columnCount(); ++column)
        names << table->columnDescription(column);
    return names;
}

} // namespace quorvel::test
