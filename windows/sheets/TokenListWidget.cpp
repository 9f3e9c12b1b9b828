/*
 * A wrapping, two-row list widget whose role fixes its drag behaviour. Offering rows only copy
 * their tokens out. Ordering rows accept drops, reorder by moving, drop a token on a double click,
 * and report their non-empty texts through tokensChanged after model changes.
 */
#include "TokenListWidget.h"

namespace quorvel {

TokenListWidget::TokenListWidget(Role role, QWidget *parent) : QListWidget(parent), m_role(role)
{
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setSpacing(3);
    // Room for two rows of tokens; the field does not grow with the sheet.
    setFixedHeight(2 * (fontMetrics().height() + 12) + 2 * frameWidth());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    if (role == Role::Offering) {
        setDragDropMode(QAbstractItemView::DragOnly);
        setDefaultDropAction(Qt::CopyAction);
        connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { emit tokenChosen(item->text()); });
    } else {
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::MoveAction);
        connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
            delete takeItem(row(item));
            announce();
        });
        // Drops and moves change the model; the new order is read once the drop is done.
        const auto later = [this] { QMetaObject::invokeMethod(this, &TokenListWidget::announce, Qt::QueuedConnection); };
        // An insert and a removal from one move each queue their own call, and each call reads the
        // list as the event loop has left it.
        connect(model(), &QAbstractItemModel::rowsInserted, this, later);
        connect(model(), &QAbstractItemModel::rowsRemoved, this, later);
        connect(model(), &QAbstractItemModel::rowsMoved, this, later);
    }
}

QStringList TokenListWidget::tokens() const
{
    QStringList list;
    for (int i = 0; i < count(); ++i) {
        // Items with empty text are left out of the reported list.
        if (!item(i)->text().isEmpty())
            list << item(i)->text();
    }
    return list;
}

void TokenListWidget::setTokens(const QStringList &tokens)
{
    m_settingTokens = true;
    clear();
    for (const QString &token : tokens)
        addItem(token);
    m_settingTokens = false;
}

void TokenListWidget::appendToken(const QString &token)
{
    addItem(token);
}

void TokenListWidget::startDrag(Qt::DropActions supportedActions)
{
    // Offered tokens are copied, never taken away.
    QListWidget::startDrag(m_role == Role::Offering ? Qt::CopyAction : supportedActions);
}

void TokenListWidget::announce()
{
    if (!m_settingTokens)
        emit tokensChanged(tokens());
}

} // namespace quorvel
