#pragma once

#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QToolButton;

namespace quorvel {

class QVCallinglistDataSource;

// The pane under the caller-list window's list: the selected call or message with its kind,
// number, date, duration and the person's picture, the play and fax buttons and a menu of
// further actions. It shows the controller's details and forwards the buttons.
class CallerlistDetailsPane final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CallerlistDetailsPane)

public:
    static constexpr int paneHeight = 110;

    // Asks for a file to save a copy in: the dialog's filter ("*.wav") in, the path out.
    using SaveFileChooser = std::function<QString(const QString &filter)>;

    explicit CallerlistDetailsPane(QVCallinglistDataSource &source, QWidget *parent = nullptr);
    ~CallerlistDetailsPane() override;

    void setSaveFileChooser(SaveFileChooser chooser) { m_chooseFile = std::move(chooser); }

    QLabel *callLabel() const { return m_callLabel; }
    QLabel *phoneNumber() const { return m_phoneNumber; }
    QLabel *date() const { return m_date; }
    QLabel *duration() const { return m_duration; }
    QLabel *memo() const { return m_memo; }
    QToolButton *playButton() const { return m_play; }
    QToolButton *pdfButton() const { return m_pdf; }
    QToolButton *helpButton() const { return m_help; }
    QMenu *moreMenu() const { return m_moreMenu; }
    // Item 1 to 5 of the more menu.
    QAction *moreMenuItem(int item) const;

    // Saves a copy of the shown message or fax; false when nothing was saved.
    bool saveVoicemailFax();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showDetails();
    void showPlayButton();
    void showMoreMenu();

    QVCallinglistDataSource &m_source;
    QLabel *m_personImage;
    QLabel *m_stateImage;
    QLabel *m_callLabel;
    QLabel *m_phoneNumber;
    QLabel *m_date;
    QLabel *m_duration;
    QLabel *m_memo;
    QToolButton *m_play;
    QToolButton *m_pdf;
    QToolButton *m_more;
    QToolButton *m_help;
    QMenu *m_moreMenu;
    QList<QAction *> m_moreItems;
    SaveFileChooser m_chooseFile;
};

} // namespace quorvel
