#pragma once

#include <QString>

namespace quorvel {

// The router's phone-book document. The contact entry is built here; the document of a whole
// address-book group comes from adressbooksearch::peoplesForGroup.
class PhonebookXML
{
public:
    // Which number is the main one, the one that carries the short codes.
    enum MainNumber { MainHome = 0, MainMobile = 1, MainWork = 2, MainNone = -1 };

    // One person as the phone-book sheet sends it; an empty number is left out.
    struct Contact
    {
        QString name;
        bool important = false;
        QString home;
        QString mobile;
        QString work;
        int mainNumber = MainHome;
        QString quickDial;
        QString vanity;
    };

    // "<contact>...</contact>" on one line: category 1 for an important person, one number
    // element per number with ids counted from 0 in the order home, mobile, work. Only when both
    // short codes are given does the main number get prio 1 and the codes; every other number
    // has prio 0. All texts are escaped as XML character data.
    static QString contactEntry(const Contact &contact);
};

} // namespace quorvel
