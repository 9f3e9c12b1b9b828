/*
 * Turns requests from outside the running program into windows or dialling. Links are sorted by
 * scheme, and Quorvel's own "callto:"/"dial:" links and the selected text become a number for the
 * dial window reached through ShellRegistry. Window names map to ShellMenuModel calls. Requests
 * made before launchHasFinished wait in a queue that it runs once, in arrival order; later
 * requests run at once.
 */
#include "ExternalCommands.h"

#include "LocalizedStrings.h"
#include "ShellMenuModel.h"
#include "QVDialCommand.h"
#include "ShellRegistry.h"
#include "Workspace.h"
#include "methods.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMimeData>

#include <cstdio>

Q_LOGGING_CATEGORY(lcExternal, "quorvel.app.external")

namespace quorvel {

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The scheme as written before the first colon, "" when the text does not start with one.
QString schemeOf(const QString &text)
{
    // A scheme is a letter followed by letters, digits, "+", "-" or ".", up to the first colon:
    // "callto:+4930" gives "callto", while ":123", "+49:1" and "a b:c" give "".
    const qsizetype colon = text.indexOf(u':');
    if (colon <= 0 || !isAsciiLetter(text.at(0)))
        return QString();
    for (qsizetype i = 1; i < colon; ++i) {
        const QChar c = text.at(i);
        if (!isAsciiLetter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.')
            return QString();
    }
    return text.left(colon);
}

bool isOwnScheme(const QString &scheme)
{
    return scheme.compare(QLatin1String("callto"), Qt::CaseInsensitive) == 0
        || scheme.compare(QLatin1String("dial"), Qt::CaseInsensitive) == 0;
}

void openDialWindow(const QString &number)
{
    qCDebug(lcExternal).noquote() << "dial window for" << number;
    // The dial window is reached through a registry entry that may be empty; then the number is
    // only logged.
    const auto &open = ShellRegistry::shared().openNewCallWindowWithNumber;
    if (!open) {
        qCInfo(lcExternal) << "no dial window built in; the number is not shown";
        return;
    }
    open(number, ContactTriple {QStringLiteral(""), QStringLiteral(""), QStringLiteral("")});
}

} // namespace

ExternalCommands::ExternalCommands(ShellMenuModel &menus, QObject *parent) : QObject(parent), m_menus(menus) {}

ExternalCommands::~ExternalCommands() = default;

void ExternalCommands::handleURLEvent(const QString &text)
{
    const QString scheme = schemeOf(text);
    if (scheme.isEmpty()) {
        qCInfo(lcExternal) << "not an address; nothing to open";
        return;
    }
    // Schemes are case-insensitive: "CALLTO:" is ours too, and handing it to the desktop would
    // only bring it back here.
    if (!isOwnScheme(scheme)) {
        const QUrl url(text);
        if (!url.isValid()) {
            qCInfo(lcExternal) << "not a valid address; nothing to open";
        } else if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
            Workspace::openURL(url);
        } else {
            // Files and launchers can start programs: only web addresses are passed on.
            qCWarning(lcExternal).noquote() << "dropped an address of the scheme" << url.scheme();
        }
        return;
    }
    QString number = text;
    number.remove(scheme, Qt::CaseInsensitive);
    number.remove(u':');
    number.remove(u'/');
    openDialWindow(methods::urldecode(number));
}

bool ExternalCommands::openURL(const QUrl &url)
{
    if (isOwnScheme(url.scheme())) {
        // The link is written out fully encoded because handleURLEvent works on text and decodes
        // the number itself.
        handleURLEvent(url.toString(QUrl::FullyEncoded));
        return true;
    }
    return Workspace::openWithDesktop(url);
}

Result<void> ExternalCommands::dialSelectedText()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Where the desktop has a primary selection, the highlighted text is read; otherwise the
    // clipboard is read.
    const QClipboard::Mode mode = clipboard->supportsSelection() ? QClipboard::Selection : QClipboard::Clipboard;
    const QMimeData *data = clipboard->mimeData(mode);
    const QString text = data && data->hasText() ? data->text() : QString();
    // Text of only whitespace counts as none; the trimmed text is what goes to
    // methods::cleanNumber.
    if (text.trimmed().isEmpty()) {
        qCInfo(lcExternal) << "no text selected to dial";
        return Result<void>::failure(1, tr_(QStringLiteral("Error: couldn't encrypt text.")));
    }
    openDialWindow(methods::cleanNumber(text.trimmed()));
    return Result<void>::success();
}

void ExternalCommands::openURLWhenLaunched(const QString &url)
{
    whenLaunched([url] { handleURLEvent(url); });
}

void ExternalCommands::dialSelectionWhenLaunched()
{
    whenLaunched([] {
        const Result<void> dialled = dialSelectedText();
        if (!dialled) {
            std::fputs(qPrintable(dialled.message() + QLatin1Char('\n')), stderr);
            std::fflush(stderr);
        }
    });
}

void ExternalCommands::openWindowWhenLaunched(const QString &window)
{
    // The job captures this, so the object must outlive any job still waiting for the launch.
    whenLaunched([this, window] {
        qCDebug(lcExternal).noquote() << "opening the window" << window;
        if (window == QLatin1String("new-call"))
            m_menus.openNewCallWindow();
        else if (window == QLatin1String("caller-list"))
            m_menus.openCallinglistWindow();
        else if (window == QLatin1String("memos"))
            m_menus.openMemoWindow();
        else if (window == QLatin1String("preferences"))
            m_menus.openPreferenceWindow();
        else
            qCInfo(lcExternal) << "no such window";
    });
}

void ExternalCommands::launchHasFinished()
{
    m_launched = true;
    // m_launched is set first, so a job that asks for another runs that one at once. Moving the
    // queue out and then clearing m_waiting leaves it empty, since a moved-from vector is only
    // guaranteed to be valid.
    const std::vector<std::function<void()>> waiting = std::move(m_waiting);
    m_waiting.clear();
    for (const auto &job : waiting)
        job();
}

void ExternalCommands::whenLaunched(std::function<void()> job)
{
    if (m_launched)
        job();
    else
        m_waiting.push_back(std::move(job));
}

std::optional<QVariant> ExternalCommands::perform(const QString &code, const QVariantMap &arguments)
{
    // Scripting commands run through QVDialCommand against the same menus the window options use.
    return QVDialCommand(&m_menus, code, arguments).performDefaultImplementation();
}

Result<void> ExternalCommands::dialSelection()
{
    return dialSelectedText();
}

} // namespace quorvel
