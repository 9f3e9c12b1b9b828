#pragma once

#include "Result.h"
#include "ScriptingCommands.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <vector>

namespace quorvel {

class ShellMenuModel;

// What other programs and the desktop ask of the running Quorvel: "callto:" and "dial:" links
// (also the call notifications' call-back links), dialling the selected text, and the scripting
// commands of the session bus. Links and selection requests that come before the launch has
// finished wait for it.
class ExternalCommands final : public QObject, public ScriptingCommands
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExternalCommands)

public:
    // menus: where the location switch command goes; must outlive this object.
    explicit ExternalCommands(ShellMenuModel &menus, QObject *parent = nullptr);
    ~ExternalCommands() override;

    // A link handed to Quorvel: "callto:" and "dial:" (in any case) open the dial window with
    // the number and no contact; http and https go to the desktop's browser; anything else is
    // logged and dropped.
    static void handleURLEvent(const QString &text);
    // The opener for links Quorvel itself opens: its own schemes come back here, all others go to
    // the desktop.
    static bool openURL(const QUrl &url);
    // Reads the primary selection (the clipboard where the desktop has none) and opens the dial
    // window with it, cleaned; fails with the text to show when there is no text.
    static Result<void> dialSelectedText();

    // Handled now when the launch has finished, else once it has.
    void openURLWhenLaunched(const QString &url);
    void dialSelectionWhenLaunched();
    // One of the program's windows by its command-line name ("new-call", "caller-list", "memos",
    // "preferences"), as the desktop entry's actions ask for it.
    void openWindowWhenLaunched(const QString &window);
    void launchHasFinished();

    // ScriptingCommands
    std::optional<QVariant> perform(const QString &code, const QVariantMap &arguments) override;
    Result<void> dialSelection() override;

private:
    void whenLaunched(std::function<void()> job);

    ShellMenuModel &m_menus;
    bool m_launched = false;
    std::vector<std::function<void()>> m_waiting;
};

} // namespace quorvel
