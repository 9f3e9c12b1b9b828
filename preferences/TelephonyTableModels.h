#pragma once

#include <QAbstractTableModel>

namespace quorvel {

class TelephonySettings;

// The tables of the telephony panes. Each shows a list of TelephonySettings as it stands and
// hands a click on a check box to its operation; the settings reset a model around each change.
class TelephonyTableModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TelephonyTableModel)

public:
    // The column's value without decoration, for sorting and tests.
    static constexpr int RawValueRole = Qt::UserRole + 1;

    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    TelephonyTableModel(TelephonySettings &settings, QStringList headerKeys, QObject *parent);
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;

    TelephonySettings &m_settings;

private:
    QStringList m_headerKeys;
};

// The router's telephones: title, internal number, shown, default.
class ExtensionTableModel final : public TelephonyTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExtensionTableModel)

public:
    enum Column { Extension, NumberExtension, EnabledExtension, DefaultExtension };

    explicit ExtensionTableModel(TelephonySettings &settings, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
};

// The online own numbers whose calls the call monitor may ignore.
class HideCallsTableModel final : public TelephonyTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HideCallsTableModel)

public:
    enum Column { HideNumber, HideEnabled };

    explicit HideCallsTableModel(TelephonySettings &settings, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
};

// All own numbers, marked when the caller lists leave their calls out.
class LineFilterTableModel final : public TelephonyTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LineFilterTableModel)

public:
    enum Column { Check, FilterNumber };

    explicit LineFilterTableModel(TelephonySettings &settings, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
};

// The call-by-call rules: from, to, days, zone, prefix.
class CallByCallTableModel final : public TelephonyTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CallByCallTableModel)

public:
    enum Column { CbcFrom, CbcTo, CbcDay, CbcTyp, CbcNumber };

    explicit CallByCallTableModel(TelephonySettings &settings, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

} // namespace quorvel
