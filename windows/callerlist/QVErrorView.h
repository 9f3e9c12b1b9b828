#pragma once

#include <QWidget>

class QLabel;

namespace quorvel {

// The grey panel laid over the voicemail and fax list when loading it failed. It follows the
// size of the widget it covers.
class QVErrorView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVErrorView)

public:
    // Covers `covered`, whose child it becomes; hidden until shown.
    explicit QVErrorView(QWidget *covered);
    ~QVErrorView() override;

    QString text() const;
    // The reason under the general text; "" shows the general text alone.
    void setReason(const QString &reason);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_label;
};

} // namespace quorvel
