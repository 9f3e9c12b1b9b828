/*
 * Caches QLabel's measurements: each hint, and each height at a given width, is computed by QLabel
 * once and reused. Every query first polishes the label, then compares the current key with the
 * stored one and drops all cached answers when they differ. Heights are kept for the last four
 * widths asked, replaced in turn.
 */
#include "WrappedLabel.h"

namespace quorvel {

WrappedLabel::WrappedLabel(QWidget *parent) : WrappedLabel(QString(), parent) {}

WrappedLabel::WrappedLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    // Every height slot starts as width -1, height -1.
    m_heights.fill({-1, -1});
}

WrappedLabel::Key WrappedLabel::currentKey() const
{
    return Key{text(), font(), contentsMargins(), margin(), indent(), maximumWidth(), alignment(), textFormat(),
        wordWrap()};
}

void WrappedLabel::dropIfChanged() const
{
    Key key = currentKey();
    if (key == m_key)
        return;
    m_key = std::move(key);
    m_sizeHint = QSize();
    m_minimumSizeHint = QSize();
    m_heights.fill({-1, -1});
}

QSize WrappedLabel::sizeHint() const
{
    // The style's polish may set the font: the key is taken after it.
    ensurePolished();
    dropIfChanged();
    // An invalid size means not measured since the last drop.
    if (!m_sizeHint.isValid())
        m_sizeHint = QLabel::sizeHint();
    return m_sizeHint;
}

QSize WrappedLabel::minimumSizeHint() const
{
    ensurePolished();
    dropIfChanged();
    if (!m_minimumSizeHint.isValid())
        m_minimumSizeHint = QLabel::minimumSizeHint();
    return m_minimumSizeHint;
}

int WrappedLabel::heightForWidth(int width) const
{
    ensurePolished();
    dropIfChanged();
    for (const auto &[cachedWidth, height] : m_heights) {
        if (cachedWidth == width)
            return height;
    }
    const int height = QLabel::heightForWidth(width);
    // Round robin: the fifth distinct width overwrites the first, as m_nextHeight wraps from 3 to
    // 0.
    m_heights[m_nextHeight] = {width, height};
    m_nextHeight = (m_nextHeight + 1) % m_heights.size();
    return height;
}

} // namespace quorvel
