#include "SearchResultView.h"

#include "PaletteTones.h"
#include "PersonImages.h"
#include "OutsideText.h"
#include "PhoneEntriesController.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>

namespace quorvel {

namespace {

constexpr int kImageColumn = 44;
constexpr int kNameColumn = 86;
constexpr int kLabelColumn = 85;

bool samePerson(const PhoneBook::EntryPtr &a, const PhoneBook::EntryPtr &b)
{
    return a->sortPersonID == b->sortPersonID;
}

// Walks the groups: calls fn(index, groupStart, positionInGroup, groupSize) per entry; stops when
// fn returns false.
template<typename Fn> void walk(const QList<PhoneBook::EntryPtr> &entries, Fn fn)
{
    int groupStart = 0;
    qsizetype i = 0;
    while (i < entries.size()) {
        qsizetype end = i + 1;
        while (end < entries.size() && samePerson(entries.at(end), entries.at(i)))
            ++end;
        const int size = int(end - i);
        for (int k = 0; k < size; ++k) {
            if (!fn(int(i) + k, groupStart, k, size))
                return;
        }
        groupStart += size == 1 ? 2 * SearchResultView::rowHeight : size * SearchResultView::rowHeight;
        i = end;
    }
}

// The name and label columns for a view width: the label column gives way first, then the name.
void columnWidths(int width, int *nameColumn, int *labelColumn)
{
    const int spare = width - kImageColumn - kNameColumn - kLabelColumn;
    *nameColumn = kNameColumn;
    *labelColumn = kLabelColumn;
    if (spare >= 105)
        return;
    const int shortfall = 105 - spare;
    if (shortfall < 59) {
        *labelColumn = kLabelColumn - shortfall;
    } else {
        *labelColumn = 26;
        *nameColumn = qMax(46, kNameColumn - (shortfall - 59));
    }
}

} // namespace

SearchResultView::SearchResultView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void SearchResultView::setResultsController(PhoneEntriesController *controller)
{
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (m_controller) {
        connect(m_controller, &PhoneEntriesController::arrangedObjectsChanged, this, [this] {
            resizeToFit();
            update();
        });
        connect(m_controller, &PhoneEntriesController::selectionIndexesChanged, this, [this] {
            update();
            const QList<int> selection = m_controller->selectionIndexes();
            if (selection.isEmpty())
                return;
            // Keep the selected row in sight.
            for (QWidget *p = parentWidget(); p; p = p->parentWidget()) {
                if (auto *area = qobject_cast<QScrollArea *>(p)) {
                    const QRect r = rectForIndex(entries(), selection.first(), width());
                    area->ensureVisible(r.center().x(), r.center().y(), 0, r.height() / 2 + 1);
                    break;
                }
            }
        });
    }
    resizeToFit();
    update();
}

QList<PhoneBook::EntryPtr> SearchResultView::entries() const
{
    return m_controller ? m_controller->arrangedObjects() : QList<PhoneBook::EntryPtr>();
}

int SearchResultView::desiredHeight(const QList<PhoneBook::EntryPtr> &entries)
{
    int height = 0;
    walk(entries, [&](int, int, int position, int size) {
        if (position == 0)
            height += size == 1 ? 2 * rowHeight : size * rowHeight;
        return true;
    });
    return height;
}

int SearchResultView::desiredHeight() const
{
    return desiredHeight(entries());
}

QRect SearchResultView::rectForIndex(const QList<PhoneBook::EntryPtr> &entries, int index, int width)
{
    QRect rect;
    walk(entries, [&](int i, int groupStart, int position, int) {
        if (i != index)
            return true;
        rect = QRect(0, groupStart + position * rowHeight, width, rowHeight);
        return false;
    });
    return rect;
}

int SearchResultView::indexForPosition(const QList<PhoneBook::EntryPtr> &entries, const QPoint &point)
{
    if (entries.isEmpty())
        return -1;
    int found = int(entries.size()) - 1;
    walk(entries, [&](int i, int groupStart, int position, int) {
        const int top = groupStart + position * rowHeight;
        if (top > point.y()) {
            found = qMax(0, i - 1);
            return false;
        }
        return true;
    });
    return found;
}

void SearchResultView::resizeToFit()
{
    QScrollArea *area = nullptr;
    for (QWidget *p = parentWidget(); p && !area; p = p->parentWidget())
        area = qobject_cast<QScrollArea *>(p);
    if (!area)
        return;
    const QSize visible = area->viewport()->size();
    resize(visible.width(), qMax(desiredHeight(), visible.height()));
}

void SearchResultView::paintEvent(QPaintEvent *event)
{
    const QList<PhoneBook::EntryPtr> list = entries();
    QPainter painter(this);
    const QRect dirty = event->rect();
    const QColor paper = palette().color(QPalette::Base);
    const QColor ink = palette().color(QPalette::Text);
    painter.fillRect(dirty, paper);

    QFont bold = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    bold.setBold(true);
    bold.setPointSizeF(12);
    QFont label = bold;
    label.setPointSizeF(10);
    QFont number = bold;
    number.setBold(false);

    int nameColumn = 0;
    int labelColumn = 0;
    columnWidths(width(), &nameColumn, &labelColumn);
    const QColor selectionColour = palette().color(QPalette::Active, QPalette::Highlight).lighter(150);
    const QColor alternate = PaletteTones::grey(palette(), 0.95);

    QSet<QString> selectedPeople;
    QSet<int> selectedIndexes;
    if (m_controller) {
        for (const int i : m_controller->selectionIndexes()) {
            selectedIndexes.insert(i);
            selectedPeople.insert(list.at(i)->sortPersonID);
        }
    }

    bool white = false;
    walk(list, [&](int i, int groupStart, int position, int) {
        const PhoneBookEntry &entry = *list.at(i);
        const bool personSelected = selectedPeople.contains(entry.sortPersonID);
        if (position == 0)
            white = !white;
        const QColor groupColour = white ? paper : alternate;
        const QRect block(0, groupStart, width(), 2 * rowHeight);
        if (position == 0 && block.intersects(dirty)) {
            painter.fillRect(block, groupColour);
            if (personSelected)
                painter.fillRect(QRect(0, groupStart, kImageColumn + nameColumn, 2 * rowHeight), selectionColour);
            const QImage image = entry.imageData.isEmpty()
                ? PersonImages::resizedImageWithSize(PersonImages::applicationImage(entry.imageName), QSize(32, 32))
                : PersonImages::imageWithData(entry.imageData, entry.imageUUID, QSize(32, 32));
            painter.drawImage(QRect(4, groupStart + 4, 32, 32), image);
            painter.setFont(bold);
            painter.setPen(ink);
            const QFontMetrics metrics(bold);
            // Address-book texts: shown without their direction controls.
            const QString first = OutsideText::shown(entry.firstName.isEmpty() ? entry.companyName : entry.firstName);
            painter.drawText(QRect(kImageColumn, groupStart + 2, nameColumn, 18), Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(first, Qt::ElideMiddle, nameColumn));
            painter.drawText(QRect(kImageColumn, groupStart + 18, nameColumn, 18), Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(OutsideText::shown(entry.lastName), Qt::ElideMiddle, nameColumn));
        }
        const int top = groupStart + position * rowHeight;
        const QRect row(0, top, width(), rowHeight);
        if (position >= 2) {
            painter.fillRect(row, groupColour);
            if (personSelected)
                painter.fillRect(QRect(0, top, kImageColumn + nameColumn, rowHeight), selectionColour);
        }
        const int right = kImageColumn + nameColumn;
        const QRect rightPart(right, top, width() - right, rowHeight);
        if (top < groupStart + 2 * rowHeight)
            painter.fillRect(rightPart, groupColour);
        if (row.intersects(dirty)) {
            if (selectedIndexes.contains(i))
                painter.fillRect(rightPart, selectionColour);
            painter.setFont(label);
            painter.setPen(PaletteTones::grey(palette(), 0.5));
            painter.drawText(QRect(right, top, labelColumn, rowHeight), Qt::AlignRight | Qt::AlignVCenter,
                             QFontMetrics(label).elidedText(OutsideText::shown(entry.phoneLabel), Qt::ElideMiddle, labelColumn));
            painter.setFont(number);
            painter.setPen(ink);
            const int numberX = right + labelColumn + 5;
            painter.drawText(QRect(numberX, top, width() - numberX, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetrics(number).elidedText(OutsideText::shown(entry.unifiedPhoneNumber), Qt::ElideMiddle,
                                                             width() - numberX));
        }
        return true;
    });
}

void SearchResultView::mousePressEvent(QMouseEvent *event)
{
    if (m_controller) {
        const int index = indexForPosition(entries(), event->position().toPoint());
        m_controller->setSelectionIndex(index);
    }
    QWidget::mousePressEvent(event);
}

void SearchResultView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_controller) {
        m_controller->setSelectionIndex(indexForPosition(entries(), event->position().toPoint()));
        if (!m_controller->selectionIndexes().isEmpty())
            emit entryChosen();
    }
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace quorvel
