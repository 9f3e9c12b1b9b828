// The first-contact question for a router certificate, answered by clicking its buttons.
#include "LocalizedStrings.h"
#include "MessageBoxCertificateConfirmer.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace quorvel;

class TestCertificateConfirmer : public QObject
{
    Q_OBJECT

private:
    // Clicks the button once the box is up and returns the text the box showed.
    static bool answerWith(QMessageBox::StandardButton button, QString *shown)
    {
        QTimer::singleShot(0, [button, shown] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            *shown = box->informativeText();
            box->button(button)->click();
        });
        MessageBoxCertificateConfirmer confirmer;
        return confirmer.confirmCertificate(QStringLiteral("router.example"), 8443, QStringLiteral("AB:CD"));
    }

private slots:
    void initTestCase() { LocalizedStrings::setLanguage(QStringLiteral("en")); }

    void yesTrusts()
    {
        QString shown;
        QVERIFY(answerWith(QMessageBox::Yes, &shown));
        QVERIFY(shown.contains(QStringLiteral("router.example:8443")));
        QVERIFY(shown.contains(QStringLiteral("AB:CD")));
    }

    void noRefuses()
    {
        QString shown;
        QVERIFY(!answerWith(QMessageBox::No, &shown));
    }
};

QTEST_MAIN(TestCertificateConfirmer)
#include "tst_certificateconfirmer.moc"
