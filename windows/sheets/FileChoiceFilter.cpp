/*
 * Decides which files the sheets' file choosers offer, and passes a file system model through a
 * predicate while keeping every folder.
 */
#include "FileChoiceFilter.h"

#include <QFileInfo>
#include <QFileSystemModel>

namespace quorvel {

bool FileChoiceFilter::isCallListFile(const QString &fileName)
{
    // The extension is what follows the last dot of the last path component.
    const QString name = fileName.section(QLatin1Char('/'), -1);
    // "calls" has no dot and passes; "calls." has an empty extension and passes; "calls.CSV"
    // passes; "calls.txt" fails.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return true;
    const QString extension = name.mid(dot + 1);
    return extension.isEmpty() || extension.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
}

bool FileChoiceFilter::isScriptFile(const QString &path)
{
    const QFileInfo info(path);
    // A folder or a missing path fails, whatever its permission bits.
    return info.isFile() && info.isExecutable();
}

FileChoiceProxyModel::FileChoiceProxyModel(Predicate accepts, QObject *parent)
    : QSortFilterProxyModel(parent), m_accepts(accepts)
{
}

bool FileChoiceProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    // Any model other than a file system model passes every row unfiltered.
    if (!files)
        return true;
    const QModelIndex index = files->index(sourceRow, 0, sourceParent);
    return files->isDir(index) || m_accepts(files->filePath(index));
}

} // namespace quorvel
