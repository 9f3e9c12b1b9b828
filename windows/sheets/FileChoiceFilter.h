#pragma once

#include <QSortFilterProxyModel>

namespace quorvel {

// Which files the sheets' file choosers offer. Folders are always offered so that the user can
// walk into them.
namespace FileChoiceFilter {

// Call lists: files without an extension, or with "csv" in any case.
bool isCallListFile(const QString &fileName);
// Web-app scripts: executable files.
bool isScriptFile(const QString &path);

} // namespace FileChoiceFilter

// The proxy a file dialog shows its file system model through: rows that are folders, or files
// the predicate accepts.
class FileChoiceProxyModel final : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileChoiceProxyModel)

public:
    using Predicate = bool (*)(const QString &path);

    explicit FileChoiceProxyModel(Predicate accepts, QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    Predicate m_accepts;
};

} // namespace quorvel
