#pragma once

#include <QDialog>

class QButtonGroup;
class QColorDialog;
class QPushButton;

namespace quorvel {

// The traffic colours: one colour well per series (and the tray chart's background), and a
// colour picker with opacity that edits the chosen well's user default as the user picks.
class TrafficColorPanel final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrafficColorPanel)

public:
    explicit TrafficColorPanel(QWidget *parent = nullptr);
    ~TrafficColorPanel() override;

    // The series key whose colour the picker edits.
    QString currentKey() const { return m_currentKey; }
    void selectKey(const QString &key);
    QColorDialog *picker() const { return m_picker; }
    QPushButton *closeButton() const { return m_close; }
    // Shows the stored colours again.
    void reload();

signals:
    // The close button: the owner hides the panel and redraws the charts.
    void closeRequested();

protected:
    void reject() override;

private:
    void colorPicked(const QColor &color);
    void paintWell(QPushButton *well, const QColor &color);

    QColorDialog *m_picker = nullptr;
    QPushButton *m_close = nullptr;
    QButtonGroup *m_wells = nullptr;
    QString m_currentKey;
    bool m_loading = false;
};

} // namespace quorvel
