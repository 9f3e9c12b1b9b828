#pragma once

#include "ContactSearch.h"

#include <QList>
#include <QString>

namespace quorvel {

// One item of a token's menu: one of the person's numbers, or the number on the clipboard.
struct TokenMenuItem
{
    enum Kind { Number, Pasteboard };
    Kind kind = Number;
    QString title;
    // The entry's unique id for a number, the number itself for the clipboard item.
    QString value;
    bool checked = false;
};

// What the number field asks its owner: the filter for a text, the shown form of a token, the
// token's menu and the entry known for a number.
class TokenSearchFieldDelegate
{
public:
    virtual ~TokenSearchFieldDelegate() = default;
    virtual ContactSearchPredicate searchPredicateForSearchString(const QString &text) = 0;
    virtual QString displayStringForRepresentedObject(const QString &object) = 0;
    virtual QList<TokenMenuItem> menuForRepresentedObject(const QString &object) = 0;
    virtual void tokenMenuItemChosen(const TokenMenuItem &item) = 0;
    // The unique id of the index entry with that number, "" when there is none.
    virtual QString uniqueIDForNumber(const QString &number) = 0;
};

} // namespace quorvel
