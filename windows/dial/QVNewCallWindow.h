#pragma once

#include <QWidget>

#include <memory>

class QComboBox;
class QDialog;
class QLineEdit;

namespace Ui {
class NewCall;
}

namespace quorvel {

class QVNewCallController;
class ScrollingTextView;
class TokenSearchField;
struct PopupItem;

// The dial window: the contact's picture and name (or the number) in a marquee, the number field
// with contact search, the options (extension, line, call-by-call provider, hide own number) and
// the dial button. Everything it shows comes from its controller.
class QVNewCallWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVNewCallWindow)

public:
    // The options area with the spacing above it, and the window's width, at the desktop's usual
    // font; a larger font widens the window and heightens the options so that nothing is cut.
    static constexpr int optionsHeight = 130;
    static constexpr int windowWidth = 380;

    explicit QVNewCallWindow(QVNewCallController &controller, QWidget *parent = nullptr);
    ~QVNewCallWindow() override;

    QVNewCallController &controller() const { return m_controller; }

    TokenSearchField *numberField() const;
    ScrollingTextView *marquee() const;
    QComboBox *extensionSelection() const;
    QComboBox *lineSelection() const;
    QComboBox *cbcSelection() const;
    QWidget *hideOwnNumberBox() const;
    QWidget *optionsToggle() const;
    QWidget *gearButton() const;
    QWidget *callButton() const;
    QWidget *optionsArea() const;
    QString contactNameText() const;
    // The manual call-by-call sheet (made on first use).
    QDialog *callByCallPanel();
    QLineEdit *callByCallNumber();
    void openCallByCallPanel();

protected:
    void changeEvent(QEvent *event) override;

private:
    // Width, options height and the name's line for the window's font.
    void fitToFont();
    void showWindow();
    void refreshChoices();
    void refreshContents();
    void setCallOptionsFrameToState(bool shown, bool animated);
    static void fillPopup(QComboBox *popup, const QList<PopupItem> &items, int index);

    QVNewCallController &m_controller;
    std::unique_ptr<Ui::NewCall> m_ui;
    QDialog *m_cbcPanel = nullptr;
    QLineEdit *m_cbcNumber = nullptr;
};

} // namespace quorvel
