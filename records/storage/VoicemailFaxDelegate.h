#pragma once

#include "AlertParams.h"

#include <QString>

#include <functional>

namespace quorvel {

// The receiver of what the voicemail and fax loaders report. Every callback arrives on the main
// thread; one that a receiver does not override does nothing. A callback still on its way when
// the receiver is destroyed is dropped.
class VoicemailFaxDelegate
{
public:
    VoicemailFaxDelegate();
    virtual ~VoicemailFaxDelegate();
    VoicemailFaxDelegate(const VoicemailFaxDelegate &) = delete;
    VoicemailFaxDelegate &operator=(const VoicemailFaxDelegate &) = delete;

    virtual void loadingVoicemailsFinished() {}
    virtual void loadingFaxFinished() {}
    virtual void loadingVoicemailsFaxFailed(const AlertParams &alert) { Q_UNUSED(alert) }
    virtual void voicemailReceived(const QString &path) { Q_UNUSED(path) }
    virtual void pdfReceived(const QString &path) { Q_UNUSED(path) }
    // The file arrived but is not what it claims to be (a "fax" that is no PDF): it was not kept.
    // The text says so, fit to show. A receiver that does not override it takes it as a failure.
    virtual void fileRefused(const QString &title, const QString &text)
    {
        loadingVoicemailsFaxFailed(AlertParams::make(title, text));
    }

    // Runs call with the delegate on the main thread, without waiting, if the delegate still
    // exists by then. A null delegate is skipped.
    static void deliver(VoicemailFaxDelegate *delegate, std::function<void(VoicemailFaxDelegate &)> call);

private:
    quint64 m_serial;
};

} // namespace quorvel
