#pragma once

#include <QByteArray>
#include <QProcess>
#include <QSignalSpy>
#include <QStringList>

// Runs curl against a simulator on this thread: the event loop keeps spinning while curl runs,
// so an in-process FakeBox can answer.
struct CurlResult
{
    int exitCode = -1;
    int httpCode = 0;
    qint64 sizeDownload = 0;
    QByteArray body;
    QByteArray headers;
    QByteArray errors;
};

// curl's own --max-time for a request that must get through: a hang bound only, under runCurl's wait.
inline const QString kCurlHangSeconds = QString::number(quorvel::test::hangMs / 1000 - 10);

inline CurlResult runCurl(const QStringList &args, int waitMs = quorvel::test::hangMs)
{
    static const QByteArray marker = "\n--curl-http-code:";
    QProcess process;
    QStringList all = {QStringLiteral("--silent"), QStringLiteral("--show-error"), QStringLiteral("--noproxy"),
                       QStringLiteral("*"), QStringLiteral("--dump-header"), QStringLiteral("/dev/stderr"),
                       QStringLiteral("--write-out"), QString::fromLatin1(marker) + QStringLiteral("%{http_code} %{size_download}")};
    all += args;
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(QStringLiteral("curl"), all);
    CurlResult result;
    if (!process.waitForStarted() || !finished.wait(waitMs)) {
        process.kill();
        process.waitForFinished(quorvel::test::hangMs);
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    const QByteArray out = process.readAllStandardOutput();
    const qsizetype at = out.lastIndexOf(marker);
    result.body = at < 0 ? out : out.left(at);
    const QList<QByteArray> written = at < 0 ? QList<QByteArray>() : out.mid(at + marker.size()).trimmed().split(' ');
    result.httpCode = written.value(0).toInt();
    result.sizeDownload = written.value(1).toLongLong();
    // Headers and curl's own messages both go to standard error.
    const QByteArray err = process.readAllStandardError();
    result.headers = err;
    result.errors = err;
    return result;
}
