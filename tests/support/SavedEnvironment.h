#pragma once

// Environment variables put back as they were when the holder goes, however a test ends: a
// variable left pointing into a removed temporary folder would send later writes of the same
// process (settings written at exit, say) into a folder made again outside any test's clean-up.
#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace quorvel::testing {

class SavedEnvironment
{
public:
    explicit SavedEnvironment(std::initializer_list<const char *> names)
    {
        for (const char *name : names)
            m_saved.append({ name, qEnvironmentVariableIsSet(name), qgetenv(name) });
    }
    ~SavedEnvironment()
    {
        for (const Saved &variable : m_saved) {
            if (variable.wasSet)
                qputenv(variable.name, variable.value);
            else
                qunsetenv(variable.name);
        }
    }
    SavedEnvironment(const SavedEnvironment &) = delete;
    SavedEnvironment &operator=(const SavedEnvironment &) = delete;

private:
    struct Saved
    {
        const char *name;
        bool wasSet;
        QByteArray value;
    };
    QList<Saved> m_saved;
};

} // namespace quorvel::testing
