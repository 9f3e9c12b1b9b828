#pragma once

#include <QIcon>
#include <QString>

namespace quorvel {

// A list model whose cells can be read directly: what a cell shows, its text and its picture,
// in one call instead of the seven item roles a delegate asks every cell for at every paint.
// Only for cells that have nothing else of their own: no font, colours, check state or
// background, their text aligned left and centred vertically.
class PlainCells
{
public:
    virtual ~PlainCells() = default;
    // Only asked for cells of the model. False: the cell is read through its roles.
    virtual bool plainCell(int row, int column, QString &text, QIcon &picture) const = 0;

protected:
    PlainCells() = default;
    PlainCells(const PlainCells &) = default;
    PlainCells &operator=(const PlainCells &) = default;
};

} // namespace quorvel
