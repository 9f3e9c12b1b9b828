/*
 * Runs a program without a shell and hands its standard output to a callback once the program has
 * ended. run builds the argument vector and spawns with a pipe on standard output and /dev/null on
 * input and error. It gives the read end to a Spawned object parented to context. Spawned reads
 * whenever the notifier fires, then reaps the process by polling waitpid and calls done once with
 * success and output. Failures before the spawn also report through done, queued on context. If
 * context is destroyed first, done is not called.
 */
#include "SpawnedOutput.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char **environ;

namespace quorvel::SpawnedOutput {

namespace {

// More than this is no answer of a settings tool.
constexpr qsizetype kMaxOutput = 1024 * 1024;

// One spawned program: its output pipe, and the process until it has been waited for.
class Spawned final : public QObject
{
public:
    // The object is a child of context, so deleting context also closes the pipe.
    Spawned(pid_t pid, int fd, std::function<void(bool, const QByteArray &)> done, QObject *context)
        : QObject(context), m_pid(pid), m_fd(fd), m_done(std::move(done)), m_notifier(fd, QSocketNotifier::Read, this)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, &Spawned::readSome);
    }

    ~Spawned() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Gone before its end (the context went): not left as a zombie if it has ended.
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, WNOHANG);
    }

private:
    void readSome()
    {
        char buffer[4096];
        const ssize_t count = ::read(m_fd, buffer, sizeof buffer);
        // Interrupted or no data yet: wait for the next activation.
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (count > 0) {
            // Example: with 100 bytes short of the limit held, a 200-byte read overflows. That
            // chunk is dropped and reading ends.
            if (m_output.size() + count <= kMaxOutput) {
                m_output.append(buffer, count);
                return;
            }
            m_overflow = true;
        }
        // End of output (or too much of it, or a read error): the program's end follows.
        m_notifier.setEnabled(false);
        ::close(m_fd);
        m_fd = -1;
        if (m_overflow)
            ::kill(m_pid, SIGTERM);
        waitForEnd();
    }

    void waitForEnd()
    {
        int status = 0;
        const pid_t waited = ::waitpid(m_pid, &status, WNOHANG);
        // waitpid with WNOHANG answers 0 while the program runs, so it is polled every 10 ms.
        if (waited == 0) {
            // Closed its output but still running: looked at again shortly.
            QTimer::singleShot(10, this, &Spawned::waitForEnd);
            return;
        }
        if (waited < 0 && errno == EINTR) {
            QTimer::singleShot(0, this, &Spawned::waitForEnd);
            return;
        }
        m_pid = 0;
        // Success needs a normal exit with code 0 and no overflow. A signal, a nonzero code or a
        // waitpid error gives false.
        const bool ok = waited > 0 && !m_overflow && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        // Moved out before deleteLater, so done may delete context or start another run without
        // touching this object's members.
        const auto done = std::move(m_done);
        const QByteArray output = std::move(m_output);
        deleteLater();
        done(ok, output);
    }

    pid_t m_pid;
    int m_fd;
    std::function<void(bool, const QByteArray &)> m_done;
    QSocketNotifier m_notifier;
    QByteArray m_output;
    bool m_overflow = false;
};

} // namespace

void run(const QString &program, const QStringList &arguments, QObject *context,
    std::function<void(bool ok, const QByteArray &output)> done)
{
    // The failure is queued on context, so done never runs inside run.
    const auto fail = [&] { QTimer::singleShot(0, context, [done] { done(false, {}); }); };
    int pipeFds[2];
    // Both ends get close-on-exec. The dup2 onto descriptor 1 gives the child a copy without the
    // flag, and neither original end reaches the child.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        fail();
        return;
    }
    // words outlives the spawn call, so the pointers in argv stay valid.
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn, unlike posix_spawnp, uses program as a path without searching PATH.
    const int spawned = ::posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        fail();
        return;
    }
    // Ownership passes to context through the QObject parent.
    new Spawned(pid, pipeFds[0], std::move(done), context);
}

} // namespace quorvel::SpawnedOutput
