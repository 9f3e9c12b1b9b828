#pragma once

#include <QWidget>

namespace quorvel {

// The traffic window's legend: a swatch in each series' colour with its name, the download
// series on one line, the upload queues on the next. Colours are read at each drawing.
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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont legendFont() const;
};

} // namespace quorvel
