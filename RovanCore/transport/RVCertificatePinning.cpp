#include "RVCertificatePinning.h"

#include "ApplicationAlerts.h"
#include "AlertParams.h"
#include "CertificateConfirmer.h"
#include "LocalizedStrings.h"
#include "MainThread.h"
#include "NotificationCenter.h"
#include "QVPreferences.h"

#include <QLoggingCategory>

#include <atomic>
#include <chrono>
#include <future>

Q_LOGGING_CATEGORY(lcPinning, "quorvel.router.tls")

namespace quorvel {

namespace {
std::atomic<CertificateConfirmer *> s_confirmer { nullptr };
// One question at a time; a second first contact meanwhile is refused rather than asked twice.
std::atomic<bool> s_asking { false };

QString normalized(QString fingerprint)
{
    return fingerprint.remove(QLatin1Char(':')).toUpper();
}
} // namespace

void RVCertificatePinning::setConfirmer(CertificateConfirmer *confirmer)
{
    s_confirmer.store(confirmer);
}

CertificateConfirmer *RVCertificatePinning::confirmer()
{
    return s_confirmer.load();
}

QString RVCertificatePinning::fingerprint(const QSslCertificate &certificate)
{
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

bool RVCertificatePinning::acceptCertificate(const std::shared_ptr<QVPreferences> &location, const QString &host,
    int port, const QSslCertificate &certificate, bool waitForAnswer)
{
    if (!location || certificate.isNull())
        return false;
    const QString seen = fingerprint(certificate);
    const QString pinned = location->remoteCertSHA256();
    if (!pinned.isEmpty()) {
        if (normalized(pinned) == normalized(seen))
            return true;
        qCWarning(lcPinning).noquote() << "certificate of" << host << "changed, refused:" << seen;
        ApplicationAlerts::showAlertWithParams(AlertParams::make(
            tr_(QStringLiteral("Error")), tr_(QStringLiteral("errorCertificateChanged")).arg(host, seen)));
        return false;
    }
    bool expected = false;
    if (!s_confirmer.load() || !s_asking.compare_exchange_strong(expected, true)) {
        qCWarning(lcPinning).noquote() << "unconfirmed certificate of" << host << "refused";
        return false;
    }
    auto ask = [location, host, port, seen] {
        CertificateConfirmer *asker = s_confirmer.load();
        const bool confirmed = asker && asker->confirmCertificate(host, port, seen);
        s_asking.store(false);
        if (confirmed) {
            location->setRemoteCertSHA256(seen);
            location->saveRemoteCertSHA256();
            // Shown as trusted at once wherever the pin is shown.
            NotificationCenter::defaultCenter().post(QStringLiteral("REMOTECERTIFICATECONFIRMED"));
        }
        return confirmed;
    };
    if (isMainThread())
        return ask();
    if (waitForAnswer) {
        // The question goes to the main thread; this worker waits for the answer, but not for
        // ever: a main thread that cannot ask in time leaves the certificate refused.
        auto answer = std::make_shared<std::promise<bool>>();
        std::future<bool> answered = answer->get_future();
        runOnMainThread([ask, answer] { answer->set_value(ask()); }, false);
        if (answered.wait_for(std::chrono::minutes(10)) == std::future_status::ready)
            return answered.get();
        qCWarning(lcPinning).noquote() << "no answer about the certificate of" << host << "in time; refused";
        return false;
    }
    // A worker must not wait for the main thread here: the main thread may itself be waiting for
    // this worker's login lock. The question goes up without waiting; this exchange is refused and
    // the next one after a "yes" passes.
    runOnMainThread(ask, false);
    return false;
}

} // namespace quorvel
