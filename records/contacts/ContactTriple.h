#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

// A contact as the calls carry it: [address-book id, display name, phone label]. The id is
// empty when the name did not come from the address book; all three empty means no contact.
struct ContactTriple
{
    QString abid;
    QString name;
    QString label;

    bool isEmpty() const { return abid.isEmpty() && name.isEmpty() && label.isEmpty(); }
    // The positional form kept in defaults and handed to scripts: [id, name, label].
    QStringList toList() const { return {abid, name, label}; }
    static ContactTriple fromList(const QStringList &list)
    {
        return {list.value(0), list.value(1), list.value(2)};
    }

    bool operator==(const ContactTriple &) const = default;
};

} // namespace quorvel
