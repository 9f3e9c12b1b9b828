#pragma once

#include <QFont>
#include <QWidget>

#include <memory>

namespace Ui {
class VPNHelpController;
}

namespace quorvel {

// The height of a text laid out in font at the given width, without padding; 0 for "".
qreal textHeightForWidth(const QString &text, const QFont &font, int width);

// The assistant's help: a popup above a point of the window with the help text of the page.
// Being a popup, it hides as soon as it loses activation.
class HelpBubble final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTextWidth = 341;
    static constexpr int kExtraHeight = 34;
    static constexpr int kTextTop = 13;

    explicit HelpBubble(QWidget *parent = nullptr);
    ~HelpBubble() override;

    // The font the text is measured and shown in: the desktop's, at its size (a large desktop
    // font makes the bubble taller, not its text cut).
    static QFont textFont();
    // The bubble's height for a text: its height at the text width plus the frame.
    static int heightForText(const QString &text);

    void setText(const QString &text);
    QString text() const;
    // Shows the bubble with its arrow just above anchor (global coordinates).
    void showAbove(const QPoint &anchor);
    // The height of the text view inside the bubble (the arrow comes on top).
    int contentHeight() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<Ui::VPNHelpController> m_ui;
    QWidget *m_content = nullptr;
    int m_arrowX = 0;
    bool m_arrowUp = false;
};

} // namespace quorvel
