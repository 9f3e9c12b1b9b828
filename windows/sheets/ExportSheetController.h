#pragma once

#include "Result.h"

#include <QDate>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace quorvel {

class QVCallinglist;
class QVPreferences;

// The export sheet without its widgets: the CSV export of a list with the chosen fields, order,
// delimiter and enclosure, and the web-app export settings ("iPhoneExportState",
// "iPhoneExportPath", "iPhoneExportScript"). Delimiter and enclosure keep what the user typed
// last for as long as the controller lives; everything else is rebuilt at each opening.
class ExportSheetController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExportSheetController)

public:
    // The store must outlive the controller.
    ExportSheetController(QVCallinglist &store, std::shared_ptr<QVPreferences> location, QObject *parent = nullptr);
    // The location the next opening works for (the current one may change between openings).
    void setLocation(std::shared_ptr<QVPreferences> location) { m_location = std::move(location); }

    // The field titles offered, and those exported by default in their order.
    static QStringList offeredFieldTitles();
    static QStringList defaultFieldTitles();
    // The folder of the web-app template among the program's resources.
    static QString templateFolder();
    // Copies every item of the template folder into the folder under its own name; an item
    // already there is kept as it is.
    static void copyTemplate(const QString &from, const QString &to);

    void openExport();

    QStringList offeredTokens() const { return m_offered; }
    QStringList orderTokens() const { return m_order; }
    void setOrderTokens(const QStringList &titles) { m_order = titles; }
    // The list choice; its index is the export's list code (4 "-" exports all calls, 6 and up
    // the smart lists).
    QStringList listItems() const { return m_listItems; }
    int listIndex() const { return m_listIndex; }
    void setListIndex(int index) { m_listIndex = index; }
    QString delimiter() const { return m_delimiter; }
    void setDelimiter(const QString &text) { m_delimiter = text; }
    QString enclosure() const { return m_enclosure; }
    void setEnclosure(const QString &text) { m_enclosure = text; }
    bool iPhoneState() const { return m_iPhoneState; }
    void setIPhoneState(bool on) { m_iPhoneState = on; }
    QString exportPathText() const { return m_pathText; }
    QString exportScriptText() const { return m_scriptText; }

    // Writes the chosen list as CSV to the file, atomically, in UTF-8.
    Result<void> exportCSVFileToPath(const QString &path);
    // The name the file chooser suggests: the chosen list and the day ("Calls Missed
    // 2026-12-14.csv"), without characters a file name cannot hold.
    QString suggestedFileName(const QDate &today) const;
    // The web-app folder the user chose, or nothing when the choice was cancelled (which
    // forgets the folder). A chosen folder gets the template and the current data.
    void chooseExportPath(const std::optional<QString> &folder);
    // The script run after each web-app export; a cancelled choice changes nothing.
    void chooseExportScript(const std::optional<QString> &script);
    // Stores the web-app switch.
    void closeExport();

signals:
    void changed();

private:
    QString profile() const;

    QVCallinglist &m_store;
    std::shared_ptr<QVPreferences> m_location;
    QStringList m_offered;
    QStringList m_order;
    QStringList m_listItems;
    int m_listIndex = 0;
    QString m_delimiter = QStringLiteral(";");
    QString m_enclosure = QStringLiteral("\"");
    bool m_iPhoneState = false;
    QString m_pathText;
    QString m_scriptText;
};

} // namespace quorvel
