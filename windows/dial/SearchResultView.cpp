/*
 * Lays out and paints the contact search results as groups of adjacent entries that share a
 * sortPersonID, and maps rows to pixels and back. The local walk helper defines the geometry:
 * desiredHeight, rectForIndex, indexForPosition and paintEvent all step through it, so they agree
 * on where each row lies. The view reads its entries and selection from the PhoneEntriesController
 * it is given, and it repaints and fits itself to the enclosing scroll area when the controller
 * reports changes. A font change recomputes the row height, which scales the picture and the
 * columns. Clicks select through the controller; a double click also emits entryChosen.
 */
#include "SearchResultView.h"

#include "FontScale.h"
#include "PaletteTones.h"
#include "PersonImages.h"
#include "OutsideText.h"
#include "PhoneEntriesController.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>

#include <algorithm>

namespace quorvel {

namespace {

// The columns at the standard row height; they grow with the rows.
constexpr int kNameColumn = 86;
constexpr int kLabelColumn = 85;

// Groups are formed only from adjacent entries: two runs of one person separated by another person
// make two groups.
bool samePerson(const PhoneBook::EntryPtr &a, const PhoneBook::EntryPtr &b)
{
    return a->sortPersonID == b->sortPersonID;
}

// Walks the groups: calls fn(index, groupStart, positionInGroup, groupSize) per entry; stops when
// fn returns false.
template<typename Fn> void walk(const QList<PhoneBook::EntryPtr> &entries, int rowHeight, Fn fn)
{
    // Example at rowHeight 20 for persons A, A, B, C, C, C: A starts at 0 and spans 40, B (a
    // one-entry group) starts at 40 and still spans 40, C starts at 80 and spans 60, so the list
    // ends at 140.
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
        // One-entry groups take two rows so that both name lines fit; desiredHeight repeats this
        // rule and must stay in step with it.
        groupStart += size == 1 ? 2 * rowHeight : size * rowHeight;
        i = end;
    }
}

// The picture fills a one-number group less a margin of 4; its column keeps 8 beside it.
int pictureSide(int rowHeight)
{
    // At the standard 20 this gives a 32 square picture, so the name column starts at 44.
    return 2 * rowHeight - 8;
}

int imageColumn(int rowHeight)
{
    return pictureSide(rowHeight) + 12;
}

// The name and label columns for a view width: the label column gives way first, then the name.
// The standard widths and limits grow in proportion to the rows.
void columnWidths(int width, int rowHeight, int *nameColumn, int *labelColumn)
{
    // Every constant is scaled by rowHeight / 20; at rowHeight 30 the standard name column becomes
    // 129 wide.
    const qreal scale = qreal(rowHeight) / SearchResultView::standardRowHeight;
    const auto scaled = [scale](int length) { return qRound(length * scale); };
    const int spare = width - imageColumn(rowHeight) - scaled(kNameColumn) - scaled(kLabelColumn);
    *nameColumn = scaled(kNameColumn);
    *labelColumn = scaled(kLabelColumn);
    // Example at rowHeight 20: the fixed parts take 44 + 86 + 85 = 215, so any width of 320 or
    // more keeps both standard columns and leaves at least 105 for the number.
    if (spare >= scaled(105))
        return;
    const int shortfall = scaled(105) - spare;
    // Up to a shortfall of 58 only the label shrinks; from 59 on the label is held at 26 and the
    // name loses the rest, down to 46. At width 300 the shortfall is 20 and the label becomes 65;
    // at width 240 it is 80, giving label 26 and name 65. Both branches give 26 at the switch, so
    // the widths change without a jump.
    if (shortfall < scaled(59)) {
        *labelColumn = scaled(kLabelColumn) - shortfall;
    } else {
        *labelColumn = scaled(26);
        *nameColumn = qMax(scaled(46), scaled(kNameColumn) - (shortfall - scaled(59)));
    }
}

// At a larger font the grown columns are fitted to the texts: the label column no wider than its
// longest label, the numbers whole, the name taking the rest (never less than its least width).
void fitColumnsToTexts(const QList<PhoneBook::EntryPtr> &entries, const QFontMetrics &labels,
    const QFontMetrics &numbers, int nameLeft, int width, int rowHeight, int *nameColumn, int *labelColumn)
{
    // The needs are the widest shown label and number over all entries, plus 4 and 2 pixels of
    // room.
    int labelNeed = 0;
    int numberNeed = 0;
    for (const PhoneBook::EntryPtr &entry : entries) {
        labelNeed = qMax(labelNeed, labels.horizontalAdvance(OutsideText::shown(entry->phoneLabel)) + 4);
        numberNeed = qMax(numberNeed, numbers.horizontalAdvance(OutsideText::shown(entry->unifiedPhoneNumber)) + 2);
    }
    // A label column wider than its longest label hands the surplus to the name column; a narrower
    // one keeps its width.
    const int freed = *labelColumn - qMin(*labelColumn, labelNeed);
    *labelColumn -= freed;
    *nameColumn += freed;
    const int numberRoom = width - (nameLeft + *nameColumn) - *labelColumn - 5;
    // When the number still does not fit, the name gives up the deficit, but never drops below 46
    // scaled, or below its current width if that is already smaller.
    if (numberRoom < numberNeed) {
        const int leastName = qRound(46.0 * rowHeight / SearchResultView::standardRowHeight);
        *nameColumn = qMax(qMin(leastName, *nameColumn), *nameColumn - (numberNeed - numberRoom));
    }
}

} // namespace

SearchResultView::SearchResultView(QWidget *parent) : QWidget(parent), m_rowHeight(rowHeightForFont(font()))
{
    // This promise holds because paintEvent fills the whole dirty rectangle with the Base colour
    // before drawing anything.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The view never takes keyboard focus, so clicks in the list leave the focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

QFont SearchResultView::nameFont(const QFont &base)
{
    QFont font = scaledFont(base, 1.2);
    font.setBold(true);
    return font;
}

QFont SearchResultView::numberFont(const QFont &base)
{
    QFont font = scaledFont(base, 1.2);
    font.setBold(false);
    return font;
}

QFont SearchResultView::labelFont(const QFont &base)
{
    QFont font = scaledFont(base, 1.0);
    font.setBold(true);
    return font;
}

int SearchResultView::rowHeightForFont(const QFont &base)
{
    // The tallest of the three texts plus one pixel sets the row: text heights 17, 17 and 14 give
    // 18, which the floor raises to 20.
    const int text = std::max({QFontMetrics(nameFont(base)).height(), QFontMetrics(numberFont(base)).height(),
                               QFontMetrics(labelFont(base)).height()});
    return qMax(int(standardRowHeight), text + 1);
}

void SearchResultView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::FontChange)
        return;
    const int height = rowHeightForFont(font());
    // An unchanged height skips the resize and the signal, so listeners only hear of real layout
    // changes.
    if (height == m_rowHeight)
        return;
    m_rowHeight = height;
    resizeToFit();
    update();
    emit rowHeightChanged();
}

void SearchResultView::setResultsController(PhoneEntriesController *controller)
{
    // Disconnecting every signal of the old controller to this view keeps a replaced controller
    // from still triggering resizes and repaints.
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
            // Only the first selected index is scrolled to.
            const QList<int> selection = m_controller->selectionIndexes();
            if (selection.isEmpty())
                return;
            // Keep the selected row in sight.
            for (QWidget *p = parentWidget(); p; p = p->parentWidget()) {
                if (auto *area = qobject_cast<QScrollArea *>(p)) {
                    const QRect r = rectForIndex(entries(), selection.first(), width(), m_rowHeight);
                    // Passing the row's centre with a vertical margin of half its height plus one
                    // brings the whole row into the viewport, not just its middle point.
                    area->ensureVisible(r.center().x(), r.center().y(), 0, r.height() / 2 + 1);
                    break;
                }
            }
        });
    }
    // The view is fitted at once, since the new controller may already hold entries.
    resizeToFit();
    update();
}

QList<PhoneBook::EntryPtr> SearchResultView::entries() const
{
    // Without a controller the view acts as an empty list: zero desired height and no rows.
    return m_controller ? m_controller->arrangedObjects() : QList<PhoneBook::EntryPtr>();
}

int SearchResultView::desiredHeight(const QList<PhoneBook::EntryPtr> &entries, int rowHeight)
{
    int height = 0;
    // Each group is counted once, at its first entry; A, A, B at rowHeight 20 gives 40 + 40 = 80.
    walk(entries, rowHeight, [&](int, int, int position, int size) {
        if (position == 0)
            height += size == 1 ? 2 * rowHeight : size * rowHeight;
        return true;
    });
    return height;
}

int SearchResultView::desiredHeight() const
{
    return desiredHeight(entries(), m_rowHeight);
}

QRect SearchResultView::rectForIndex(const QList<PhoneBook::EntryPtr> &entries, int index, int width, int rowHeight)
{
    QRect rect;
    // An index not in the list never matches, so a null QRect comes back.
    walk(entries, rowHeight, [&](int i, int groupStart, int position, int) {
        if (i != index)
            return true;
        rect = QRect(0, groupStart + position * rowHeight, width, rowHeight);
        return false;
    });
    return rect;
}

int SearchResultView::indexForPosition(const QList<PhoneBook::EntryPtr> &entries, const QPoint &point, int rowHeight)
{
    if (entries.isEmpty())
        return -1;
    // Defaults to the last entry, which stands for any point at or below the last row's top.
    int found = int(entries.size()) - 1;
    walk(entries, rowHeight, [&](int i, int groupStart, int position, int) {
        const int top = groupStart + position * rowHeight;
        // Example for A, A, B at rowHeight 20: rows start at 0, 20 and 40. y = 30 first meets a
        // later top at B's 40 and gives entry 1; y = 65 meets none and keeps B, covering B's empty
        // second row. A point above 0 gives entry 0.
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
    // Without an enclosing QScrollArea the view keeps whatever size it has.
    QScrollArea *area = nullptr;
    for (QWidget *p = parentWidget(); p && !area; p = p->parentWidget())
        area = qobject_cast<QScrollArea *>(p);
    if (!area)
        return;
    const QSize visible = area->viewport()->size();
    // The height is at least the viewport's, so a short list still covers the visible area, which
    // the opaque painting fills with the Base colour.
    resize(visible.width(), qMax(desiredHeight(), visible.height()));
}

void SearchResultView::paintEvent(QPaintEvent *event)
{
    const QList<PhoneBook::EntryPtr> list = entries();
    QPainter painter(this);
    const QRect dirty = event->rect();
    const QColor paper = palette().color(QPalette::Base);
    const QColor ink = palette().color(QPalette::Text);
    // The dirty area is cleared first; space below the last group keeps this Base colour.
    painter.fillRect(dirty, paper);

    const QFont bold = nameFont(font());
    const QFont label = labelFont(font());
    const QFont number = numberFont(font());
    const int rowHeight = m_rowHeight;
    const int picture = pictureSide(rowHeight);
    const int nameLeft = imageColumn(rowHeight);
    // The two name lines, centred in the group's first two rows.
    const QFontMetrics metrics(bold);
    // Each name line is at most one pixel less than a row; starting at nameTop, the two lines sit
    // symmetrically around the boundary of the group's first two rows. At rowHeight 20 with a 16
    // high font they span 4 to 20 and 20 to 36 of the 40.
    const int nameLine = qMin(metrics.height(), rowHeight - 1);
    const int nameTop = rowHeight - nameLine;

    int nameColumn = 0;
    int labelColumn = 0;
    columnWidths(width(), rowHeight, &nameColumn, &labelColumn);
    // Fitting to the texts only applies above the standard row height; at 20 the fixed layout
    // stands.
    if (rowHeight > standardRowHeight)
        fitColumnsToTexts(list, QFontMetrics(label), QFontMetrics(number), nameLeft, width(), rowHeight, &nameColumn,
            &labelColumn);
    const QColor selectionColour = palette().color(QPalette::Active, QPalette::Highlight).lighter(150);
    const QColor alternate = PaletteTones::grey(palette(), 0.95);

    QSet<QString> selectedPeople;
    QSet<int> selectedIndexes;
    if (m_controller) {
        for (const int i : m_controller->selectionIndexes()) {
            selectedIndexes.insert(i);
            // Collecting people means that selecting one number highlights the name area of every
            // group with that sortPersonID, even non-adjacent ones.
            selectedPeople.insert(list.at(i)->sortPersonID);
        }
    }

    // Toggled at each group's first entry, so groups alternate between Base and the 0.95 grey,
    // beginning with Base.
    bool white = false;
    walk(list, rowHeight, [&](int i, int groupStart, int position, int) {
        const PhoneBookEntry &entry = *list.at(i);
        const bool personSelected = selectedPeople.contains(entry.sortPersonID);
        if (position == 0)
            white = !white;
        const QColor groupColour = white ? paper : alternate;
        const QRect block(0, groupStart, width(), 2 * rowHeight);
        // A group's first two rows, picture and names included, are painted once at its first
        // entry; rows from the third on fill their own background below.
        if (position == 0 && block.intersects(dirty)) {
            painter.fillRect(block, groupColour);
            if (personSelected)
                painter.fillRect(QRect(0, groupStart, nameLeft + nameColumn, 2 * rowHeight), selectionColour);
            // Drawn at the screen's pixels, so that a larger picture stays sharp.
            const qreal ratio = devicePixelRatioF();
            // At a ratio of 2 a 32 picture is requested as 64 by 64 device pixels; tagging the
            // image with the ratio makes drawImage fit it into the 32 logical square.
            const QSize pixels = QSize(picture, picture) * ratio;
            // Stored image data takes precedence over the named application image.
            QImage image = entry.imageData.isEmpty()
                ? PersonImages::resizedImageWithSize(PersonImages::applicationImage(entry.imageName), pixels)
                : PersonImages::imageWithData(entry.imageData, entry.imageUUID, pixels);
            image.setDevicePixelRatio(ratio);
            painter.drawImage(QRect(4, groupStart + 4, picture, picture), image);
            painter.setFont(bold);
            painter.setPen(ink);
            // Address-book texts: shown without their direction controls.
            const QString first = OutsideText::shown(entry.firstName.isEmpty() ? entry.companyName : entry.firstName);
            // Without a first name the company name fills the first line; the last name always
            // goes on the second.
            painter.drawText(QRect(nameLeft, groupStart + nameTop, nameColumn, nameLine),
                             Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(first, Qt::ElideMiddle, nameColumn));
            painter.drawText(QRect(nameLeft, groupStart + nameTop + nameLine, nameColumn, nameLine),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(OutsideText::shown(entry.lastName), Qt::ElideMiddle, nameColumn));
        }
        const int top = groupStart + position * rowHeight;
        const QRect row(0, top, width(), rowHeight);
        if (position >= 2) {
            painter.fillRect(row, groupColour);
            if (personSelected)
                painter.fillRect(QRect(0, top, nameLeft + nameColumn, rowHeight), selectionColour);
        }
        const int right = nameLeft + nameColumn;
        const QRect rightPart(right, top, width() - right, rowHeight);
        // Only the first two rows, which lie inside the group's block, repaint their number side
        // with the group colour here; later rows were filled whole above.
        if (top < groupStart + 2 * rowHeight)
            painter.fillRect(rightPart, groupColour);
        if (row.intersects(dirty)) {
            // Only the selected entry's own row is highlighted on the number side, while the name
            // side follows the person.
            if (selectedIndexes.contains(i))
                painter.fillRect(rightPart, selectionColour);
            painter.setFont(label);
            painter.setPen(PaletteTones::grey(palette(), 0.5));
            painter.drawText(QRect(right, top, labelColumn, rowHeight), Qt::AlignRight | Qt::AlignVCenter,
                             QFontMetrics(label).elidedText(OutsideText::shown(entry.phoneLabel), Qt::ElideMiddle, labelColumn));
            painter.setFont(number);
            painter.setPen(ink);
            // The number starts 5 pixels after the label column and may run to the right edge,
            // elided in the middle when too long.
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
        // A click anywhere, including below the last row, maps to an entry through
        // indexForPosition; with no entries the index is -1.
        const int index = indexForPosition(entries(), event->position().toPoint(), m_rowHeight);
        m_controller->setSelectionIndex(index);
    }
    QWidget::mousePressEvent(event);
}

void SearchResultView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_controller) {
        m_controller->setSelectionIndex(indexForPosition(entries(), event->position().toPoint(), m_rowHeight));
        // The selection is read back after setting it, and entryChosen is emitted only if the
        // controller left something selected.
        if (!m_controller->selectionIndexes().isEmpty())
            emit entryChosen();
    }
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace quorvel
