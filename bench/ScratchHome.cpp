// Every benchmark runs in a home of its own, as the tests do: what a benchmark writes (settings,
// the call store, caches) lands in a scratch folder that is removed at exit, and the user's own
// files neither change what is measured nor are changed by it. Linked into every benchmark; the
// folder is set up before main() and before any other static object of the benchmark.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class ScratchHome
{
public:
    ScratchHome()
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvel-bench.XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("quorvel-bench: no scratch home");
            std::exit(1);
        }
        m_root = pattern;
        const std::pair<const char *, const char *> folders[] = {
            { "HOME", "home" },
            { "XDG_CONFIG_HOME", "config" },
            { "XDG_DATA_HOME", "data" },
            { "XDG_CACHE_HOME", "cache" },
            { "XDG_STATE_HOME", "state" },
            { "XDG_RUNTIME_DIR", "runtime" },
        };
        for (const auto &[variable, name] : folders) {
            const std::filesystem::path folder = m_root / name;
            std::filesystem::create_directory(folder);
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
            setenv(variable, folder.c_str(), 1);
        }
    }

    ~ScratchHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    ScratchHome(const ScratchHome &) = delete;
    ScratchHome &operator=(const ScratchHome &) = delete;

private:
    std::filesystem::path m_root;
};

// Built first of the program's static objects, so that none of them sees the user's folders.
__attribute__((init_priority(101))) const ScratchHome scratchHome;

} // namespace
