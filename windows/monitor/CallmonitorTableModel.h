#pragma once

#include "CallmonitorDetails.h"

#include <QAbstractTableModel>
#include <QIcon>

namespace quorvel {

class StreamListener;

// The call-monitor window's list: one row per call of the call monitor, oldest first.
class CallmonitorTableModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CallmonitorTableModel)

public:
    explicit CallmonitorTableModel(const StreamListener &listener, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The calls changed: rows come and go.
    void reload();
    // Only the texts changed (the running durations).
    void refreshTexts();

    // The picture of a call state ("1", "2", "3"), one icon per state for the process: an icon
    // made anew for each cell and each refresh would be drawn anew too, its pictures piling up
    // in the pixmap cache under ever new keys.
    static QIcon stateIcon(const QString &callState);

private:
    const StreamListener &m_listener;
};

} // namespace quorvel
