#pragma once

#include <Qt>

namespace quorvel {

// Item roles shared by the caller-list window's models and views.
enum CallerlistRole : int {
    // The value to sort or compare by: a date, a number, or the text itself.
    RawValueRole = Qt::UserRole + 1,
    // The name of a cell's picture ("CallinSmall", "1", "spacer", ...); empty without one.
    ImageNameRole,
    // True for rows drawn as pinned headers (day headers and the paging row).
    GroupRowRole,
    // The side table's count badge of a row.
    BadgeCountRole,
    // Distance from the nearest group row at or above (from -1 without one); stripes follow it.
    StripeDistanceRole,
};

} // namespace quorvel
