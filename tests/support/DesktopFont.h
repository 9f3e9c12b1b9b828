#pragma once

#include <QApplication>
#include <QFont>

namespace quorvel::test {

// The desktop's font at a point size, as a user who picked a larger one has it, for as long as
// the guard lives; 0 keeps the usual font. The usual font comes back at the end.
class DesktopFont
{
public:
    explicit DesktopFont(qreal points = 0) : m_usual(QApplication::font()) { set(points); }
    ~DesktopFont() { QApplication::setFont(m_usual); }
    DesktopFont(const DesktopFont &) = delete;
    DesktopFont &operator=(const DesktopFont &) = delete;

    // Changes the font while windows are open, as the desktop's settings do.
    void set(qreal points)
    {
        QFont font = m_usual;
        if (points > 0)
            font.setPointSizeF(points);
        QApplication::setFont(font);
    }

private:
    QFont m_usual;
};

} // namespace quorvel::test
