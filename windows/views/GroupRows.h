#pragma once

namespace quorvel {

// A list model whose group rows (headers drawn pinned, the paging row) can be asked for
// directly: the list view lays out every row of a new page, and asking through item data
// costs more per row than the answer.
class GroupRows
{
public:
    virtual ~GroupRows() = default;
    // Only asked for rows of the model (0 to rowCount() - 1).
    virtual bool isGroupRow(int row) const = 0;

protected:
    GroupRows() = default;
    GroupRows(const GroupRows &) = default;
    GroupRows &operator=(const GroupRows &) = default;
};

} // namespace quorvel
