#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

namespace quorvel {

class QVCallinglistDataSource;

// The side table of the caller-list window: the lists with their icons and count badges.
class SideTableModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SideTableModel)

public:
    // "icon", "title", "counter".
    enum Column : int { Icon = 0, Title, Counter, ColumnCount };

    explicit SideTableModel(const QVCallinglistDataSource &source, QObject *parent = nullptr);
    ~SideTableModel() override;

    static QString identifier(int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Takes the source's rows again: a reset when their number changed, else changed data
    // for the rows whose title or badge changed (which keeps the view's selection, and spares
    // the table a repaint when a new page leaves the counters as they were).
    void reload();

private:
    struct Shown
    {
        QString title;
        qint64 badge = 0;
        bool operator==(const Shown &other) const = default;
    };
    QList<Shown> shownRows() const;

    const QVCallinglistDataSource &m_source;
    int m_rows = 0;
    QList<Shown> m_shown;
};

} // namespace quorvel
