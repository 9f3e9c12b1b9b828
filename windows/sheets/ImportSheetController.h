#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QThread;

namespace quorvel {

class QVCallinglist;
class QVPreferences;

// The import sheet without its widgets: imports a saved call-list file into the location's
// calls on a thread of its own and says how it went.
class ImportSheetController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportSheetController)

public:
    // The store must outlive the controller.
    ImportSheetController(QVCallinglist &store, std::shared_ptr<QVPreferences> location, QObject *parent = nullptr);
    // The location the next opening works for (the current one may change between openings).
    void setLocation(std::shared_ptr<QVPreferences> location) { m_location = std::move(location); }
    // Waits for a running import.
    ~ImportSheetController() override;

    // Runs after an import that read a call list: the caller-list window queries its list again.
    void setListReload(std::function<void()> reload) { m_listReload = std::move(reload); }

    void openImport();
    // Starts the import of the file; false while one runs.
    bool startImport(const QString &path);

    QString importState() const { return m_state; }
    bool isImporting() const { return m_importing; }

    // The state text for an import's answer: the calls inserted, -1 not a call list (or a file
    // that cannot be read), -2 busy.
    static QString stateTextForResult(int result, const QString &path);

signals:
    void importStateChanged(const QString &text);
    void importingChanged(bool running);
    void importFinished(int result);

private:
    void finishImport(int result, const QString &state);

    QVCallinglist &m_store;
    std::shared_ptr<QVPreferences> m_location;
    std::function<void()> m_listReload;
    QString m_state;
    bool m_importing = false;
    std::unique_ptr<QThread> m_thread;
};

} // namespace quorvel
