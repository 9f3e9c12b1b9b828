#pragma once

#include <QString>

namespace quorvel {

class AlertPresenter;

// Tells the user when something could not be kept: a file that could not be written, a store
// that was damaged or is full. Each problem is told once (a desktop notification, or an alert
// where the desktop has no notification service) until it is cleared, so a disk that stays full
// does not raise a message at every write. Any thread may call it; the telling happens on the
// main thread.
namespace DataProblems {

// Tells the problem named by key (a file's path, or a name of the store's) unless it is still
// told from before.
void report(const QString &key, const QString &title, const QString &body);
// The problem is over; it is told again when it comes back.
void clear(const QString &key);

// A file that could not be written, the old one kept: "Not saved" with the path and the reason.
void reportWriteFailure(const QString &path, const QString &reason);
// The text of such a failure, for a window that shows it itself.
QString writeFailureText(const QString &path, const QString &reason);

// What is found while the program starts (a damaged file) waits until the launch has finished:
// the launch clears the notifications left on screen by an earlier run.
void holdUntilLaunched();
void launched();

// Where the telling goes without a notification service. The caller keeps ownership.
void setAlertPresenter(AlertPresenter *presenter);

} // namespace DataProblems
} // namespace quorvel
