/*
 * Shows desktop notifications through a D-Bus proxy of the notification server without waiting on
 * it. Each notification gets a local handle at once and waits in m_queue until the GetCapabilities
 * answer says whether the body is read as markup; it is then sent with Notify and tied to the
 * server's id when that reply comes. Entries move from Queued to Sent to Shown, and removal and
 * replacement act by state. m_handleForServerId maps server ids back to handles for the server's
 * signals, and recordShown saves those ids with the server's unique name so a later run can close
 * them.
 */
#include "FreedesktopNotificationCenter.h"

#include <algorithm>

#include "AtomicFile.h"
#include "DataProblems.h"
#include "LauncherEntry.h"
#include "OutsideText.h"
#include "notifications_interface.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStandardPaths>

namespace quorvel {

namespace {
Q_LOGGING_CATEGORY(lcNotify, "quorvel.notifications")

const QString kDefaultAction = QStringLiteral("default");
} // namespace

FreedesktopNotificationCenter::FreedesktopNotificationCenter(const QDBusConnection &bus, QObject *parent)
    : UserNotificationCenter(parent)
    , m_bus(bus)
{
    const QString service = QString::fromLatin1(serviceName);
    m_proxy = new OrgFreedesktopNotificationsInterface(service, QString::fromLatin1(objectPath), m_bus, this);
    QObject::connect(m_proxy, &OrgFreedesktopNotificationsInterface::ActionInvoked, this,
                     &FreedesktopNotificationCenter::onActionInvoked);
    QObject::connect(m_proxy, &OrgFreedesktopNotificationsInterface::NotificationClosed, this,
                     &FreedesktopNotificationCenter::onNotificationClosed);

    // On any change of owner (server restarted or gone) everything tied to the old server is
    // dropped, and m_registered follows whether an owner exists now.
    m_watcher = new QDBusServiceWatcher(service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    QObject::connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                     [this](const QString &, const QString &, const QString &newOwner) {
                         // A new server knows nothing of the old one's notifications or capabilities.
                         forgetServer();
                         m_registered = !newOwner.isEmpty();
                         m_serverOwner = newOwner;
                     });
    // The owner at construction is asked once; otherwise isAvailable and the server check in
    // removeAllDeliveredNotifications would see no owner until the first change.
    if (m_bus.isConnected() && m_bus.interface()) {
        const QDBusReply<QString> owner = m_bus.interface()->serviceOwner(service);
        m_serverOwner = owner.isValid() ? owner.value() : QString();
        m_registered = !m_serverOwner.isEmpty();
    }
}

QString FreedesktopNotificationCenter::recordPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Empty when there is no runtime folder; recording and reading are then skipped.
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("quorvel-notifications.json"));
}

void FreedesktopNotificationCenter::recordShown()
{
    const QString path = recordPath();
    if (path.isEmpty())
        return;
    QJsonArray ids;
    for (auto it = m_handleForServerId.cbegin(); it != m_handleForServerId.cend(); ++it)
        ids.append(static_cast<qint64>(it.key()));
    // With nothing on screen the file goes, so a later run finds nothing to close.
    if (ids.isEmpty()) {
        QFile::remove(path);
        return;
    }
    // For example {"server":":1.42","ids":[7,9]} when the server at that unique name shows ids 7
    // and 9.
    const QJsonObject record{{QStringLiteral("server"), m_serverOwner}, {QStringLiteral("ids"), ids}};
    const Result<void> written
        = AtomicFile::write(path, QJsonDocument(record).toJson(QJsonDocument::Compact), AtomicFile::Access::Private);
    // A failed write is logged and reported for the path; a good one clears an earlier report.
    if (!written) {
        qCWarning(lcNotify).noquote() << "cannot keep the shown notifications for the next run:" << written.message();
        DataProblems::reportWriteFailure(path, written.message());
    } else {
        DataProblems::clear(path);
    }
}

FreedesktopNotificationCenter::~FreedesktopNotificationCenter() = default;

bool FreedesktopNotificationCenter::isAvailable() const
{
    if (!m_bus.isConnected())
        return false;
    if (m_registered)
        return true;
    // Not running now: the bus may still start the server on demand, so the activatable names are
    // asked once and the answer cached in m_activatable.
    if (!m_activatable.has_value()) {
        const auto names = m_bus.interface() ? m_bus.interface()->activatableServiceNames() : QDBusReply<QStringList>();
        m_activatable = names.isValid() && names.value().contains(QString::fromLatin1(serviceName));
    }
    return *m_activatable;
}

QString FreedesktopNotificationCenter::escapeMarkup(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    // Each character is handled on its own, so an ampersand already in the text also becomes
    // "&amp;" and is shown as typed.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': escaped += QStringLiteral("&amp;"); break;
        case '<': escaped += QStringLiteral("&lt;"); break;
        case '>': escaped += QStringLiteral("&gt;"); break;
        case '"': escaped += QStringLiteral("&quot;"); break;
        case '\'': escaped += QStringLiteral("&apos;"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

QString FreedesktopNotificationCenter::shortened(const QString &text, qsizetype maxLength)
{
    if (text.size() <= maxLength)
        return text;
    // With maxLength 120, a 130-character line keeps 119 characters plus the ellipsis, 120 in all;
    // if the 119th is a high surrogate only 118 are kept.
    qsizetype end = maxLength - 1;
    // Never half a character: a surrogate pair stays whole or goes.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.first(end) + QChar(0x2026);
}

QString FreedesktopNotificationCenter::bodyFor(const UserNotification &notification, bool serverReadsMarkup)
{
    QStringList lines;
    // Subtitle lines come before informative lines; empty parts add no blank line. Escaping comes
    // after cutting, so an entity is never cut in half, though an escaped line can then exceed
    // maxLineLength.
    for (const QString &part : { notification.subtitle, notification.informativeText }) {
        if (part.isEmpty())
            continue;
        // Each line on its own, so that a long name leaves the number and the time below it.
        for (const QString &line : part.split(QLatin1Char('\n')))
            lines << shortened(line, maxLineLength);
    }
    const QString body = lines.join(QLatin1Char('\n'));
    return serverReadsMarkup ? escapeMarkup(body) : body;
}

// Every notification carries names or numbers from outside; their direction controls would turn
// what the service shows around.
UserNotification FreedesktopNotificationCenter::withoutDirectionControls(const UserNotification &notification)
{
    UserNotification shown = notification;
    shown.title = OutsideText::shown(shown.title);
    shown.subtitle = OutsideText::shown(shown.subtitle);
    shown.informativeText = OutsideText::shown(shown.informativeText);
    return shown;
}

bool FreedesktopNotificationCenter::isSettled() const
{
    // Also true with no entries at all.
    return std::all_of(m_entries.cbegin(), m_entries.cend(), [](const Entry &entry) { return entry.state == State::Shown; });
}

quint64 FreedesktopNotificationCenter::deliverNotification(const UserNotification &notification)
{
    // A replacesId of 0 asks the server for a new notification.
    return queue(notification, 0);
}

quint64 FreedesktopNotificationCenter::addEntry(const UserNotification &notification, uint replacesId)
{
    // Handles start at 1, so 0 is free to mean that nothing was queued.
    if (!m_bus.isConnected()) {
        qCWarning(lcNotify) << "no session bus; notification dropped";
        return 0;
    }
    const quint64 handle = m_nextHandle++;
    // serverId stays 0 and closeRequested false until the server answers.
    Entry entry{withoutDirectionControls(notification), State::Queued, 0, false};
    entry.replacesId = replacesId;
    m_entries.insert(handle, entry);
    return handle;
}

quint64 FreedesktopNotificationCenter::queue(const UserNotification &notification, uint replacesId)
{
    const quint64 handle = addEntry(notification, replacesId);
    if (handle == 0)
        return 0;
    m_queue.append(handle);
    // Capabilities known: sent right away. Otherwise the entry waits in m_queue for the answer.
    if (m_readsMarkup.has_value())
        flushQueue();
    else
        requestCapabilities();
    return handle;
}

void FreedesktopNotificationCenter::requestCapabilities()
{
    // However many notifications wait, only one GetCapabilities call is made; forgetServer clears
    // the flag for a new server.
    if (m_capabilitiesRequested)
        return;
    m_capabilitiesRequested = true;
    auto *watcher = new QDBusPendingCallWatcher(m_proxy->GetCapabilities(), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        QDBusPendingReply<QStringList> reply = *call;
        if (reply.isError()) {
            // Escaping is the safe guess: at worst an entity shows through.
            qCWarning(lcNotify) << "notification server gave no capabilities:" << reply.error().message();
            m_readsMarkup = true;
        } else {
            m_readsMarkup = reply.value().contains(QStringLiteral("body-markup"));
        }
        flushQueue();
    });
}

void FreedesktopNotificationCenter::flushQueue()
{
    // m_queue is emptied before the loop, so each waiting handle is sent once.
    const QList<quint64> queue = std::exchange(m_queue, {});
    for (const quint64 handle : queue)
        send(handle);
}

void FreedesktopNotificationCenter::send(quint64 handle)
{
    auto it = m_entries.find(handle);
    if (it == m_entries.end())
        return;
    it->state = State::Sent;
    const UserNotification &n = it->notification;
    QVariantMap hints{{QStringLiteral("desktop-entry"), LauncherEntry::desktopEntry()}};
    // The action list pairs a key with its label: "default" with the title, or the program name
    // for an empty title.
    const QStringList actions{kDefaultAction, n.title.isEmpty() ? QStringLiteral("Quorvel") : n.title};
    // 0 asks the server to keep the notification until the user dismisses it; -1 is its default.
    const int expireTimeout = n.sticky ? 0 : -1;
    // The body is escaped when capabilities are unknown, as after a failed GetCapabilities.
    auto reply = m_proxy->Notify(QStringLiteral("Quorvel"), it->replacesId, LauncherEntry::desktopEntry(), shortened(n.title, maxLineLength),
                                 bodyFor(n, m_readsMarkup.value_or(true)), actions, hints, expireTimeout);
    auto *watcher = new QDBusPendingCallWatcher(reply, this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, handle](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        QDBusPendingReply<uint> answer = *call;
        auto entry = m_entries.find(handle);
        if (entry == m_entries.end())
            return;
        const quint64 update = entry->replacedBy;
        // On error the entry is dropped; an update waiting on it still goes, with replacesId 0, as
        // a new notification.
        if (answer.isError()) {
            qCWarning(lcNotify) << "notification not shown:" << answer.error().message();
            m_entries.erase(entry);
            if (update != 0 && m_entries.contains(update))
                send(update);
            return;
        }
        const uint id = answer.value();
        // Such an entry never becomes Shown: its id goes to the waiting update as replacesId so
        // the server replaces it in place, or, with no update left, it is closed right away.
        if (entry->closeRequested || update != 0) {
            m_entries.erase(entry);
            // An update that waited for this id takes its place; one removed meanwhile takes it along.
            if (update != 0 && m_entries.contains(update)) {
                m_entries[update].replacesId = id;
                send(update);
            } else {
                m_proxy->CloseNotification(id);
            }
            return;
        }
        // Only here does an entry enter m_handleForServerId, so only Shown notifications are
        // recorded for the next run.
        entry->state = State::Shown;
        entry->serverId = id;
        m_handleForServerId.insert(id, handle);
        recordShown();
    });
}

void FreedesktopNotificationCenter::removeDeliveredNotification(quint64 handle)
{
    auto it = m_entries.find(handle);
    if (it == m_entries.end())
        return;
    // Queued entries never reach the server; a Sent one is only marked and closed by the Notify
    // reply once its id is known; a Shown one is closed now.
    switch (it->state) {
    case State::Queued:
        m_queue.removeAll(handle);
        m_entries.erase(it);
        break;
    case State::Sent:
        it->closeRequested = true;
        break;
    case State::Shown:
        m_proxy->CloseNotification(it->serverId);
        m_handleForServerId.remove(it->serverId);
        m_entries.erase(it);
        recordShown();
        break;
    }
}

quint64 FreedesktopNotificationCenter::replaceDeliveredNotification(quint64 handle, const UserNotification &notification)
{
    const auto it = m_entries.find(handle);
    // An unknown handle (closed by the user, or already replaced) gives a new notification.
    if (it == m_entries.end())
        return deliverNotification(notification);
    switch (it->state) {
    case State::Queued:
        // Not sent yet: the newest content is what goes.
        it->notification = withoutDirectionControls(notification);
        return handle;
    case State::Sent: {
        // The server's id is not known yet: the update waits for it (not queued).
        const quint64 updated = addEntry(notification, 0);
        if (updated != 0)
            m_entries[handle].replacedBy = updated;
        return updated;
    }
    case State::Shown:
        break;
    }
    // A Shown entry is replaced by a new handle queued with the old server id: handle 3 shown as
    // id 9 becomes, say, handle 4 sent with replacesId 9.
    const uint serverId = it->serverId;
    m_handleForServerId.remove(serverId);
    m_entries.erase(it);
    return queue(notification, serverId);
}

void FreedesktopNotificationCenter::removeAllDeliveredNotifications()
{
    // Keys are copied first, because removal erases from m_entries while looping.
    const QList<quint64> handles = m_entries.keys();
    for (const quint64 handle : handles)
        removeDeliveredNotification(handle);

    // An earlier run's: closed only on the very server that showed them.
    const QString path = recordPath();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    // A missing file or unreadable JSON gives an empty object, so nothing is closed.
    const QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    if (!m_serverOwner.isEmpty() && record.value(QStringLiteral("server")).toString() == m_serverOwner) {
        for (const QJsonValue id : record.value(QStringLiteral("ids")).toArray()) {
            // A value that is not a whole number gives 0 and is skipped.
            const qint64 serverId = id.toInteger();
            if (serverId > 0 && !m_handleForServerId.contains(static_cast<uint>(serverId)))
                m_proxy->CloseNotification(static_cast<uint>(serverId));
        }
    }
    // Every Shown entry is gone by now, so the map is empty and the file is removed.
    recordShown();
}

void FreedesktopNotificationCenter::forgetServer()
{
    // Queued and Sent entries stay; capabilities are asked again only when something waits in the
    // queue.
    m_readsMarkup.reset();
    m_capabilitiesRequested = false;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->state == State::Shown)
            it = m_entries.erase(it);
        else
            ++it;
    }
    m_handleForServerId.clear();
    recordShown();
    if (!m_queue.isEmpty())
        requestCapabilities();
}

void FreedesktopNotificationCenter::onActionInvoked(uint id, const QString &actionKey)
{
    const auto it = m_handleForServerId.constFind(id);
    // Ids not tied to a Shown entry and every action but "default" are ignored.
    if (it == m_handleForServerId.cend() || actionKey != kDefaultAction)
        return;
    const quint64 handle = *it;
    emit notificationActivated(handle, m_entries.value(handle).notification.userInfo);
}

void FreedesktopNotificationCenter::onNotificationClosed(uint id, uint)
{
    const auto it = m_handleForServerId.constFind(id);
    if (it == m_handleForServerId.cend())
        return;
    // The entry goes whatever the close reason, so a later replace of its handle shows a new
    // notification.
    m_entries.remove(*it);
    m_handleForServerId.erase(it);
    recordShown();
}

} // namespace quorvel
