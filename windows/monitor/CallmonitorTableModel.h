#pragma once

#include "CallmonitorDetails.h"

#include <QAbstractTableModel>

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

    // The calls changed: rows come and go.
    void reload();
    // Only the texts changed (the running durations).
    void refreshTexts();

private:
    const StreamListener &m_listener;
};

} // namespace quorvel
