#pragma once

#include <QString>

#include <array>

namespace quorvel {

// What the caller-list window's details pane shows for the selected call or message.
struct CallerlistDetails
{
    QString callLabel; // the kind, or "kind: name"
    QString phoneNumber; // the number, or "number (label)"
    QString date;
    QString duration;
    QString memo; // "Memo: subject" when the call has a memo
    QString personId; // whose picture is shown
    QString stateImage;
    bool playVisible = false;
    bool pdfVisible = false;
    // The more menu's items 1 to 5.
    std::array<bool, 5> moreMenu {};

    bool operator==(const CallerlistDetails &) const = default;
};

} // namespace quorvel
