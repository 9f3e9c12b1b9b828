#pragma once

#include <QWidget>

namespace quorvel {

// The traffic window's legend: a swatch in each series' colour with its name, the download
// series on one line, the upload queues on the next (wrapped where the window is narrow). Colours
// are read at each drawing.
class TrafficLegend final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrafficLegend)

public:
    explicit TrafficLegend(QWidget *parent = nullptr);
    ~TrafficLegend() override;

    // The series keys of each line, in order, and the text shown for a key.
    static QList<QStringList> lines();
    static QString titleForKey(const QString &key);

    // Where each item stands at a width: rows wrap where an item would not fit.
    struct Placed
    {
        int line = 0;
        int row = 0;
        int x = 0;
        QString key;
    };
    QList<Placed> layoutForWidth(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont legendFont() const;
};

} // namespace quorvel
