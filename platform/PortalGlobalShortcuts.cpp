/*
 * Binds global shortcuts through the desktop portal's GlobalShortcuts interface and turns its
 * D-Bus signals into activated and stateChanged. bind checks availability with a blocking property
 * read, then runs at most one portal request at a time: first CreateSession, whose answer stores
 * the session handle and leads straight to BindShortcuts. Each request listens for Response on a
 * Request object whose path is built from the bus name and a fresh token, and requestAnswered uses
 * m_step to finish the right step. A bind that arrives while a request is pending only stores its
 * list and sets m_rebind, so that list is bound after the pending answer.
 */
#include "PortalGlobalShortcuts.h"

#include "DesktopPortal.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcPortalShortcuts, "quorvel.hotkeys")

namespace {

// Service name and object path come from the DesktopPortal helpers, evaluated once when the
// program's statics are initialised.
const QString kService = quorvel::desktopPortalService();
const QString kPath = quorvel::desktopPortalPath();
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
// Interface of the per-call request objects; their Response signal carries each real answer.
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// One entry of the portal's a(sa{sv}) shortcut lists.
struct PortalShortcutEntry
{
    QString id;
    QVariantMap properties;
};

// Marshals an entry as the D-Bus struct (sa{sv}); the reader below must take the fields in the
// same order.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcutEntry &entry)
{
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcutEntry &entry)
{
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcutEntry)

namespace quorvel {

PortalGlobalShortcuts::PortalGlobalShortcuts(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{
    // Both the entry and its list must be registered before bindNow sends a(sa{sv}) or
    // requestAnswered unpacks one.
    qDBusRegisterMetaType<PortalShortcutEntry>();
    qDBusRegisterMetaType<QList<PortalShortcutEntry>>();
}

PortalGlobalShortcuts::~PortalGlobalShortcuts() = default;

bool PortalGlobalShortcuts::isAvailable()
{
    // Asked again until a portal answers: one may start later in the session.
    if (m_available == 1)
        return true;
    // m_available is -1 before the first check, 0 for no and 1 for yes; it is set to 0 here so a
    // disconnected bus also counts as no.
    m_available = 0;
    if (!m_bus.isConnected())
        return false;
    // The portal starts on demand; an interface it lacks answers with an error.
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    // Blocks the caller for up to 5000 ms, since the bus may first have to start the portal.
    const QDBusMessage reply = m_bus.call(get, QDBus::Block, 5000);
    m_available = reply.type() == QDBusMessage::ReplyMessage ? 1 : 0;
    // The missing portal is logged only once, however often the check runs.
    if (!m_available && !m_told) {
        m_told = true;
        qCInfo(lcPortalShortcuts).noquote() << "no global shortcuts portal:" << reply.errorName();
    }
    else if (!m_bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                 SLOT(shortcutActivated(QDBusMessage))))
        qCWarning(lcPortalShortcuts) << "cannot listen to the portal's shortcut presses";
    return m_available == 1;
}

void PortalGlobalShortcuts::bind(const QList<Shortcut> &shortcuts)
{
    // Stored before anything else, so a request that is still pending binds this list when its
    // rebind runs.
    m_shortcuts = shortcuts;
    if (!isAvailable()) {
        setState(State::Failed);
        return;
    }
    // A request on its way is answered first; the newest shortcuts are bound after it.
    if (m_step != Step::None) {
        m_rebind = true;
        return;
    }
    // Without a session, the CreateSession answer calls bindNow itself; otherwise the existing
    // session is reused.
    if (m_session.isEmpty())
        createSession();
    else
        bindNow();
}

// Splits on '+' and takes the last part as the key: "Ctrl+Alt+N" gives modifiers Ctrl and Alt and
// key "N", which become "CTRL+ALT+n". Any modifier other than ctrl, alt, shift, super or meta (in
// any case) makes the result "".
QString PortalGlobalShortcuts::triggerForKeyText(const QString &keyText)
{
    QStringList parts = keyText.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QString();
    QString key = parts.takeLast();
    QStringList trigger;
    for (const QString &modifier : parts) {
        const QString name = modifier.trimmed().toLower();
        if (name == QLatin1String("ctrl"))
            trigger << QStringLiteral("CTRL");
        else if (name == QLatin1String("alt"))
            trigger << QStringLiteral("ALT");
        else if (name == QLatin1String("shift"))
            trigger << QStringLiteral("SHIFT");
        else if (name == QLatin1String("super") || name == QLatin1String("meta"))
            trigger << QStringLiteral("LOGO");
        else
            return QString();
    }
    // Keys by their keysym names: letters in lower case, named keys ("F5") as they are.
    key = key.trimmed();
    // A single character is lowered ("N" to "n"); longer names such as "F5" keep their case.
    if (key.size() == 1)
        key = key.toLower();
    trigger << key;
    return trigger.join(QLatin1Char('+'));
}

void PortalGlobalShortcuts::createSession()
{
    QVariantMap options;
    // The session handle is read from the Response's session_handle result, not derived here from
    // this token.
    options.insert(QStringLiteral("session_handle_token"), QStringLiteral("quorvel_session"));
    if (!request(Step::CreateSession, QStringLiteral("CreateSession"), {}, options))
        setState(State::Failed);
}

void PortalGlobalShortcuts::bindNow()
{
    QList<PortalShortcutEntry> entries;
    for (const Shortcut &shortcut : std::as_const(m_shortcuts)) {
        PortalShortcutEntry entry { shortcut.id, {} };
        entry.properties.insert(QStringLiteral("description"), shortcut.description);
        if (!shortcut.preferredTrigger.isEmpty())
            entry.properties.insert(QStringLiteral("preferred_trigger"), shortcut.preferredTrigger);
        entries.append(entry);
    }
    // BindShortcuts takes the session path, the shortcut list and a parent window string, left
    // empty; request appends the options dict as the last argument.
    const QList<QVariant> arguments { QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(entries),
        QString() };
    if (!request(Step::BindShortcuts, QStringLiteral("BindShortcuts"), arguments, {}))
        setState(State::Failed);
}

bool PortalGlobalShortcuts::request(Step step, const QString &method, QList<QVariant> arguments, QVariantMap options)
{
    const QString token = QStringLiteral("quorvel%1").arg(++m_tokens);
    // The unique bus name ":1.42" becomes "1_42", so the third request listens on the portal path
    // + "/request/1_42/quorvel3".
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    // Listening before asking: the answer may come before the call returns.
    if (!m_requestPath.isEmpty())
        m_bus.disconnect(kService, m_requestPath, kRequest, QStringLiteral("Response"), this,
            SLOT(requestAnswered(uint, QVariantMap)));
    m_requestPath = path;
    m_bus.connect(kService, path, kRequest, QStringLiteral("Response"), this, SLOT(requestAnswered(uint, QVariantMap)));
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(arguments);
    // m_step is set before the call goes out so a Response that comes early is matched to this
    // step.
    m_step = step;
    setState(State::Binding);
    // The call answers at once with the request object; the desktop's dialog answers later.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 25000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, method, path] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() != QDBusMessage::ReplyMessage) {
            qCWarning(lcPortalShortcuts).noquote() << method << "failed:" << reply.errorName() << reply.errorMessage();
            // Clearing m_step lets the next bind start a request instead of being queued as a
            // rebind.
            m_step = Step::None;
            setState(State::Failed);
            return;
        }
        // An older portal names its own request object.
        const QString named = reply.arguments().value(0).value<QDBusObjectPath>().path();
        // Switches only while this request is still the current one and unanswered, so a late
        // reply to an older call leaves the newer subscription alone.
        if (!named.isEmpty() && named != path && m_requestPath == path && m_step != Step::None) {
            m_bus.disconnect(kService, path, kRequest, QStringLiteral("Response"), this,
                SLOT(requestAnswered(uint, QVariantMap)));
            m_requestPath = named;
            m_bus.connect(kService, named, kRequest, QStringLiteral("Response"), this,
                SLOT(requestAnswered(uint, QVariantMap)));
        }
    });
    return true;
}

void PortalGlobalShortcuts::requestAnswered(uint response, const QVariantMap &results)
{
    // The step is read and cleared first, so a second or stray Response finds None and is dropped.
    const Step step = m_step;
    m_step = Step::None;
    if (step == Step::None)
        return;
    if (response != 0) {
        // 1: the user declined in the desktop's dialog; 2: the desktop ended it otherwise.
        qCInfo(lcPortalShortcuts) << "the desktop did not bind the hot keys, answer" << response;
        setState(response == 1 ? State::Declined : State::Failed);
        return;
    }
    if (step == Step::CreateSession) {
        m_session = results.value(QStringLiteral("session_handle")).toString();
        if (m_session.isEmpty()) {
            setState(State::Failed);
            return;
        }
        // m_rebind is cleared because this bindNow already sends the newest m_shortcuts.
        m_rebind = false;
        bindNow();
        return;
    }
    m_triggers.clear();
    QList<PortalShortcutEntry> bound;
    const QVariant list = results.value(QStringLiteral("shortcuts"));
    // The list arrives as an unconverted QDBusArgument; when it is missing, nothing is bound here
    // and every triggerDescription reads "".
    if (list.canConvert<QDBusArgument>())
        list.value<QDBusArgument>() >> bound;
    for (const PortalShortcutEntry &entry : std::as_const(bound))
        m_triggers.insert(entry.id, entry.properties.value(QStringLiteral("trigger_description")).toString());
    qCInfo(lcPortalShortcuts) << "hot keys bound by the desktop:" << m_triggers;
    setState(State::Bound);
    // A bind that came in while BindShortcuts was pending is sent now, on the same session.
    if (m_rebind) {
        m_rebind = false;
        bindNow();
    }
}

void PortalGlobalShortcuts::shortcutActivated(const QDBusMessage &message)
{
    // (o session_handle, s shortcut_id, t timestamp, a{sv} options)
    const QList<QVariant> arguments = message.arguments();
    // Only presses of this object's session are reported; Activated signals of other sessions
    // share the portal path and are ignored.
    if (arguments.size() >= 2 && arguments.at(0).value<QDBusObjectPath>().path() == m_session)
        emit activated(arguments.at(1).toString());
}

void PortalGlobalShortcuts::setState(State state)
{
    // Setting the same state again emits nothing, so stateChanged fires only on real changes.
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

} // namespace quorvel
