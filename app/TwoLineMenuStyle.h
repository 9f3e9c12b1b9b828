#pragma once

#include <QProxyStyle>

namespace quorvel {

// Draws menu items whose text holds a second line ("title\nsubtitle") as the title over the
// subtitle in a smaller grey font, the way the latest-calls menu shows a name over its number.
// Other items are drawn as the application's style draws them.
class TwoLineMenuStyle final : public QProxyStyle
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TwoLineMenuStyle)

public:
    TwoLineMenuStyle();
    ~TwoLineMenuStyle() override;

    QSize sizeFromContents(
        ContentsType type, const QStyleOption *option, const QSize &size, const QWidget *widget) const override;
    void drawControl(
        ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override;

    // The smaller font of the second line.
    static QFont subtitleFont(const QFont &font);
};

} // namespace quorvel
