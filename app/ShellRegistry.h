#pragma once

#include "ContactTriple.h"

#include <QString>
#include <functional>

namespace quorvel {

// The windows and start-up jobs that the shell opens or starts but that other parts of the
// program provide. Each part fills its entries at start-up; an entry that is empty is skipped
// (the step does nothing), so the shell runs with whatever has been built in.
// Filled and used on the main thread only.
struct ShellRegistry
{
    // Windows.
    std::function<void()> openCallinglistWindow;
    std::function<void()> openMemoWindow;
    // Opens the memo window searching for text; with ifEmpty false the window stays closed when
    // nothing is found.
    std::function<void(const QString &text, bool ifEmpty)> openMemoWindowWithSearchString;
    std::function<void(bool visible)> openNewCallWindow;
    std::function<void(const QString &number, const ContactTriple &contact)> openNewCallWindowWithNumber;
    // The scripting form: a line choice of 0 or more, else an own number, picks the line; an
    // extension of 0 or more is rung (-1 and "" keep the location's choices).
    std::function<void(const QString &number, const ContactTriple &contact, int useAutoline, const QString &useLine,
                       int delegateTo)>
        openNewCallWindowWithOptions;
    std::function<void()> openPreferenceWindow;
    // Adds a new empty location in the preferences window.
    std::function<void()> addProfile;
    std::function<void()> centerPreferenceWindow;
    // useWelcomeText: show the first-start welcome text instead of the usual one.
    std::function<void(bool useWelcomeText)> openAssistant;
    std::function<void()> openTrafficPanel;

    // Start-up jobs.
    std::function<void()> registerHotKey;
    // At start: keys never recorded take the defaults the preferences show.
    std::function<void()> registerHotKeyAtStart;
    // Refreshes the reverse-search service list on a thread of its own.
    std::function<void()> updateReverseSearchInBackground;
    std::function<void()> checkScriptsForUpdate;
    // Shows or refreshes the traffic monitor in the status menu.
    std::function<void(int state)> toggleTrafficState;

    // The one registry of the process.
    static ShellRegistry &shared();
};

} // namespace quorvel
