/*
 * Carries out one script command. performDefaultImplementation dispatches on the four-character
 * code and reads the "direct" parameter and other argument keys. The work goes to
 * KSSystemEventsHelper, the window openers in ShellRegistry, ShellMenuModel for location switches,
 * and the memo store. Only 'anru', 'arun', 'mems' and 'oumu' can answer a value. When an opener is
 * not registered, the command is only logged.
 */
#include "QVDialCommand.h"

#include "CallMemos.h"
#include "KSSystemEventsHelper.h"
#include "NotificationCenter.h"
#include "QVCallinglist.h"
#include "QVPreferencesManager.h"
#include "ScriptingDescriptor.h"
#include "ShellMenuModel.h"
#include "ShellRegistry.h"

#include <QDBusArgument>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcScripting, "quorvel.app.scripting")

namespace quorvel {

namespace {

// Integer and floating types count as numbers; truth values and text do not, so a "dele" given as
// the text "12" yields -1.
bool isNumber(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A parameter as the log shows it.
QString describe(const QVariant &value)
{
    // A bus argument is shown by its signature, because its content is not unpacked here.
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return QStringLiteral("<%1>").arg(value.value<QDBusArgument>().currentSignature());
    if (value.metaType() == QMetaType::fromType<QStringList>())
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

} // namespace

QVDialCommand::QVDialCommand(ShellMenuModel *menus, const QString &code, const QVariantMap &arguments)
    : m_menus(menus), m_code(code), m_arguments(arguments)
{
}

int QVDialCommand::autolineEnumeration(const QVariant &value)
{
    // Only text is matched; a number, even 0, gives -1.
    if (value.metaType() != QMetaType::fromType<QString>())
        return -1;
    // The list order gives the result: "fixe" is at index 2; indexOf gives -1 for any other text.
    static const QStringList codes {
        QStringLiteral("defa"), QStringLiteral("voip"), QStringLiteral("fixe"), QStringLiteral("cbca")};
    return int(codes.indexOf(value.toString()));
}

std::optional<QVariant> QVDialCommand::performDefaultImplementation() const
{
    const QString &code = m_code;
    // Only these two codes require "direct"; the other codes still run without it and read an
    // empty or invalid parameter.
    if (code == QLatin1String("anru") || code == QLatin1String("arun")) {
        if (!hasDirect())
            return std::nullopt;
        const QString application = direct().toString();
        return code == QLatin1String("anru") ? KSSystemEventsHelper::isAppRunningWithName(application)
                                             : KSSystemEventsHelper::isAppRunningWithBundleIdentifier(application);
    }
    if (code == QLatin1String("bcmd")) {
        qCWarning(lcScripting).noquote()
            << QStringLiteral("AppleScript Command is disabled! Received Message:%1").arg(describe(direct()));
    } else if (code == QLatin1String("dial")) {
        dial();
    } else if (code == QLatin1String("disv") || code == QLatin1String("ensv")) {
        // "disv" mutes and "ensv" unmutes.
        KSSystemEventsHelper::muteSystem(code == QLatin1String("disv"));
    } else if (code == QLatin1String("itch")) {
        switchLocation();
    } else if (code == QLatin1String("memo")) {
        const auto &open = ShellRegistry::shared().openMemoWindowWithSearchString;
        if (open)
            open(direct().toString(), false);
        else
            qCInfo(lcScripting) << "no memo window built in; the memo search is not shown";
    } else if (code == QLatin1String("mems")) {
        // The memo list goes through scriptingDescriptor. 'oumu' and 'anru'/'arun' answer a bare
        // bool.
        return searchMemos();
    } else if (code == QLatin1String("oumu")) {
        return KSSystemEventsHelper::systemMuted();
    } else {
        qCWarning(lcScripting).noquote()
            << QStringLiteral("unknown command . commandName=%1, directparm=%2").arg(code, describe(direct()));
    }
    return std::nullopt;
}

void QVDialCommand::dial() const
{
    const QString name = m_arguments.value(QStringLiteral("name")).toString();
    const QString abid = m_arguments.value(QStringLiteral("abid")).toString();
    int autoline = -1;
    QString ownNumber;
    // A present "auli" always wins. "ouli" is then ignored, even when the "auli" value maps to -1.
    if (m_arguments.contains(QStringLiteral("auli"))) {
        autoline = autolineEnumeration(m_arguments.value(QStringLiteral("auli")));
    } else {
        const QVariant line = m_arguments.value(QStringLiteral("ouli"));
        // The own line number is taken only when given as text; otherwise it stays empty.
        if (line.metaType() == QMetaType::fromType<QString>())
            ownNumber = line.toString();
    }
    const QVariant extension = m_arguments.value(QStringLiteral("dele"));
    // -1 when "dele" is absent or not a number.
    const int delegateTo = isNumber(extension) ? extension.toInt() : -1;

    const auto &open = ShellRegistry::shared().openNewCallWindowWithOptions;
    if (!open) {
        qCInfo(lcScripting) << "no dial window built in; the dial command is not carried out";
        return;
    }
    // The third part of the contact triple, the label, is left empty for script dials.
    open(direct().toString(), ContactTriple {abid, name, QStringLiteral("")}, autoline, ownNumber, delegateTo);
}

void QVDialCommand::switchLocation() const
{
    if (m_menus)
        m_menus->setActiveProfile(direct().toLongLong());
    // The refresh is posted whether or not a location was switched, so the locations menu rebuilds
    // either way.
    NotificationCenter::defaultCenter().post(QStringLiteral("REFRESHLOCATIONSMENU"));
}

QVariant QVDialCommand::searchMemos() const
{
    QList<QVariantMap> memos;
    QVCallinglist *store = QVCallinglist::sharedInstance();
    const auto location = QVPreferencesManager::sharedManager().currentPreferences();
    // Without a store or a current location, an empty record list is answered.
    if (store && location) {
        memos = CallMemos::searchMemosAsDictionaryForProfile(*store, location->activeProfile(), direct().toString(),
                                                             m_arguments.value(QStringLiteral("coln")).toString());
    }
    return scriptingDescriptor(QVariant::fromValue(memos));
}

} // namespace quorvel
