/*
 * Checks that scriptingDescriptor turns arbitrary QVariant values into forms that carry a fixed
 * D-Bus signature, and that scriptingRecordDescriptor gives the same answer for maps. Each data
 * row pairs an input with the signature its converted result must report through QDBusMetaType, so
 * the scripting types have to be registered once in initTestCase before any row runs. memoRecord
 * supplies a realistic record with a zoned date and a numeric-looking id held as text, and
 * nestedValues checks how such records look once converted inside maps and lists.
 */
#include "ScriptingDescriptor.h"

#include <QDBusMetaType>
#include <QDateTime>
#include <QTest>
#include <QTimeZone>

using namespace quorvel;

namespace {

// The D-Bus signature a value is sent with.
QString signatureOf(const QVariant &value)
{
    // typeToSignature gives a null signature for a type the D-Bus type system does not know, which
    // fromLatin1 turns into an empty string, so an unregistered result fails the comparison
    // instead of crashing.
    return QString::fromLatin1(QDBusMetaType::typeToSignature(value.metaType()));
}

// Berlin is on UTC+1 on 1 March, so the 09:30 call date must come back as
// "2024-03-01T09:30:00+01:00"; the row id stays text and must not be turned into a number.
QVariantMap memoRecord()
{
    return {
        {QStringLiteral("subject"), QStringLiteral("Offer")},
        {QStringLiteral("calldate"), QDateTime(QDate(2024, 3, 1), QTime(9, 30), QTimeZone(QByteArrayLiteral("Europe/Berlin")))},
        {QStringLiteral("rowid"), QStringLiteral("7")},
    };
}

} // namespace

class TestScriptingDescriptor : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test function, so every row sees the registered types.
    void initTestCase() { registerScriptingTypes(); }

    // Floats widen to "d", an invalid value and a QDate both become text "s", and a QVariantList
    // becomes "aa{sv}" only when every element is a record; a mixed or empty untyped list stays
    // "av", while an empty typed QList<QVariantMap> still reports "aa{sv}".
    void signatures_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("signature");
        QTest::newRow("text") << QVariant(QStringLiteral("x")) << QStringLiteral("s");
        QTest::newRow("truth") << QVariant(true) << QStringLiteral("b");
        QTest::newRow("int") << QVariant(3) << QStringLiteral("i");
        QTest::newRow("long") << QVariant(qint64(3)) << QStringLiteral("x");
        QTest::newRow("float") << QVariant(1.5F) << QStringLiteral("d");
        QTest::newRow("missing") << QVariant() << QStringLiteral("s");
        QTest::newRow("date") << QVariant(QDate(2024, 3, 1)) << QStringLiteral("s");
        QTest::newRow("record") << QVariant(memoRecord()) << QStringLiteral("a{sv}");
        QTest::newRow("records") << QVariant::fromValue(QList<QVariantMap> {memoRecord()}) << QStringLiteral("aa{sv}");
        QTest::newRow("no records") << QVariant::fromValue(QList<QVariantMap>()) << QStringLiteral("aa{sv}");
        QTest::newRow("list of records") << QVariant(QVariantList {memoRecord(), memoRecord()}) << QStringLiteral("aa{sv}");
        QTest::newRow("mixed list") << QVariant(QVariantList {memoRecord(), 1}) << QStringLiteral("av");
        QTest::newRow("empty list") << QVariant(QVariantList()) << QStringLiteral("av");
        QTest::newRow("texts") << QVariant(QStringList {QStringLiteral("a")}) << QStringLiteral("as");
    }

    void signatures()
    {
        QFETCH(QVariant, value);
        // QTEST fetches the "signature" column itself, so only the value needs QFETCH.
        QTEST(signatureOf(scriptingDescriptor(value)), "signature");
    }

    // Conversion reaches into nested containers: a record inside a map, a list of records inside a
    // map, and an invalid value inside a map.
    void nestedValues()
    {
        const QVariantMap nested {
            {QStringLiteral("memo"), memoRecord()},
            {QStringLiteral("memos"), QVariantList {memoRecord()}},
            {QStringLiteral("nothing"), QVariant()},
        };
        const QVariantMap converted = scriptingDescriptor(nested).toMap();
        const QVariantMap memo = converted.value(QStringLiteral("memo")).toMap();
        QCOMPARE(memo.value(QStringLiteral("calldate")), QVariant(QStringLiteral("2024-03-01T09:30:00+01:00")));
        QCOMPARE(memo.value(QStringLiteral("rowid")), QVariant(QStringLiteral("7")));
        const QVariant memos = converted.value(QStringLiteral("memos"));
        // A plain QVariantList holding only records must come back as a typed QList<QVariantMap>,
        // which is what gives it the "aa{sv}" signature.
        QCOMPARE(memos.metaType(), QMetaType::fromType<QList<QVariantMap>>());
        QCOMPARE(memos.value<QList<QVariantMap>>().value(0), memo);
        // An invalid value becomes an empty string, never an invalid variant, since D-Bus has no
        // null.
        QCOMPARE(converted.value(QStringLiteral("nothing")), QVariant(QStringLiteral("")));
    }

    // The record form answers exactly what the general one answers.
    void recordFormIsTheSame()
    {
        const QVariantMap nested {
            {QStringLiteral("memo"), memoRecord()},
            {QStringLiteral("memos"), QVariant::fromValue(QList<QVariantMap> {memoRecord()})},
            {QStringLiteral("list"), QVariantList {1, QStringLiteral("two"), memoRecord()}},
            {QStringLiteral("count"), 2},
        };
        // The map mixes a typed record list, a mixed untyped list and a plain int, so each
        // conversion branch is compared between the two entry points.
        const QVariant record = scriptingRecordDescriptor(nested);
        QCOMPARE(record, scriptingDescriptor(nested));
        QCOMPARE(signatureOf(record), QStringLiteral("a{sv}"));
    }
};

// Uses QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestScriptingDescriptor)
#include "tst_scriptingdescriptor.moc"
