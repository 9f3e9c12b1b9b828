#pragma once

#include <QToolButton>

namespace quorvel {

// A button whose menu opens on a plain left press, as a context menu at the button's centre.
// Other presses never open it.
class QVContextButton : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVContextButton)

public:
    explicit QVContextButton(QWidget *parent = nullptr);
    ~QVContextButton() override;

    // Where the menu opens, in global coordinates.
    QPoint menuPosition() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace quorvel
