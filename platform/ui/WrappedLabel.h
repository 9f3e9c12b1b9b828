#pragma once

#include <QLabel>

#include <array>

namespace quorvel {

// A label whose wrapped text is measured once per width. A plain QLabel lays its text out anew
// (shaping every word) each time a layout asks for its hints or its height at a width, and a
// window's layouts ask many times while it is built and shown; the answers only change with the
// text, the font, the margins or the widest the label may be.
class WrappedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit WrappedLabel(QWidget *parent = nullptr);
    explicit WrappedLabel(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

private:
    // What the measurements depend on; when it differs from the last one, they are measured anew.
    struct Key
    {
        QString text;
        QFont font;
        QMargins margins;
        int margin = 0;
        int indent = 0;
        int maximumWidth = 0;
        Qt::Alignment alignment;
        Qt::TextFormat format = Qt::AutoText;
        bool wordWrap = false;
        bool operator==(const Key &) const = default;
    };
    Key currentKey() const;
    void dropIfChanged() const;

    mutable Key m_key;
    mutable QSize m_sizeHint;
    mutable QSize m_minimumSizeHint;
    // The last few heights asked for, by width (-1: none).
    mutable std::array<std::pair<int, int>, 4> m_heights;
    mutable size_t m_nextHeight = 0;
};

} // namespace quorvel
