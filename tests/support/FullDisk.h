#pragma once

#include <csignal>
#include <sys/resource.h>

namespace quorvel::test {

// A disk that is full beyond a given file size, for the whole process while the object lives:
// RLIMIT_FSIZE makes every write that would grow a file past the limit fail (EFBIG) the way a
// full filesystem fails it (ENOSPC), without privileges. SIGXFSZ, which would otherwise end the
// process, is ignored meanwhile.
class FullDisk
{
public:
    explicit FullDisk(rlim_t bytesPerFile)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        limit.rlim_cur = bytesPerFile;
        m_active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FullDisk()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool isActive() const { return m_active; }

private:
    rlimit m_before {};
    void (*m_signal)(int) = nullptr;
    bool m_active = false;
};

} // namespace quorvel::test
