#pragma once

#include "ContactTriple.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvel {

// One received fax, read from the name the router gives its PDF:
// "<day>.<month>.<yy>_<hour>.<minute>_<word>.<sender>.<extension>.pdf".
struct FaxEntry
{
    QString path; // "PATH": the PDF's full remote path
    QString callTime; // "CallTime": "HH:mm"
    QDateTime callTimestamp; // "CallTimestamp": the day at 00:00 local time
    QString phoneNumber; // "PhoneNumber": the sender, a number or a name
    ContactTriple contact; // "Contact"

    // Nothing when the name's sender part cannot be read (fewer than two "."-pieces).
    static std::optional<FaxEntry> fromPath(const QString &remotePath);
    // Whether the sender is a number worth looking up (it holds a digit).
    bool hasNumber() const;

    bool operator==(const FaxEntry &) const = default;
};

} // namespace quorvel
