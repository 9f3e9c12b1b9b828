#include "WindowPlacement.h"

#include "UserDefaults.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace quorvel::WindowPlacement {

bool programPlacesWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool setOpacity(QWidget *window, qreal opacity)
{
    if (!window || !programPlacesWindows())
        return false;
    window->setWindowOpacity(opacity);
    return true;
}

QRect frameInUserSpace(const QRect &frame, const QRect &available)
{
    QRect placed = frame;
    if (frame.top() < available.top())
        placed.moveTop(available.top());
    else if (frame.bottom() > available.bottom())
        placed.moveBottom(available.bottom());
    return placed;
}

QScreen *screenForWindow(const QWidget *window)
{
    if (window) {
        if (QScreen *screen = window->screen())
            return screen;
    }
    const auto screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

void resetToUserSpaceForWindow(QWidget *window)
{
    if (!window || !programPlacesWindows())
        return;
    QWidget *topLevel = window->window();
    QScreen *screen = screenForWindow(topLevel);
    if (!screen)
        return;
    const QRect frame = topLevel->frameGeometry();
    const QRect placed = frameInUserSpace(frame, screen->availableGeometry());
    // For a top-level window, move() places the frame, decorations included.
    if (placed.topLeft() != frame.topLeft())
        topLevel->move(placed.topLeft());
}

void bringUp(QWidget *window, bool activate)
{
    if (!window)
        return;
    QWidget *topLevel = window->window();
    // The window's own open decides whether it shows at all.
    if (!topLevel->isVisible())
        return;
    if (topLevel->isMinimized())
        topLevel->setWindowState(topLevel->windowState() & ~Qt::WindowMinimized);
    if (programPlacesWindows()) {
        if (const QScreen *screen = screenForWindow(topLevel)) {
            const QRect area = screen->availableGeometry();
            const QRect frame = topLevel->frameGeometry();
            // Wholly inside where it fits; a larger window keeps its title bar on the screen.
            const QRect fitted = fitFrame(frame, area, frame.size().boundedTo(area.size()));
            if (!area.isEmpty() && fitted.topLeft() != frame.topLeft())
                topLevel->move(fitted.topLeft());
        }
    }
    topLevel->raise();
    if (activate)
        topLevel->activateWindow();
}

QRect fitFrame(const QRect &frame, const QRect &available, const QSize &minimum)
{
    QRect fitted(frame.topLeft(), frame.size().boundedTo(available.size()).expandedTo(minimum));
    if (fitted.right() > available.right())
        fitted.moveRight(available.right());
    if (fitted.bottom() > available.bottom())
        fitted.moveBottom(available.bottom());
    // A frame larger than available keeps its title bar and left edge reachable.
    if (fitted.left() < available.left())
        fitted.moveLeft(available.left());
    if (fitted.top() < available.top())
        fitted.moveTop(available.top());
    return fitted;
}

QRect cascadeFrame(const QRect &frame, const QList<QRect> &others, const QRect &available, const QSize &minimum,
                   int step)
{
    const auto crowded = [&others, step](const QRect &candidate) {
        return std::any_of(others.begin(), others.end(), [&candidate, step](const QRect &other) {
            return std::abs(other.left() - candidate.left()) < step && std::abs(other.top() - candidate.top()) < step;
        });
    };
    QRect placed = frame;
    bool wrapped = false;
    // Bounded: every window the program has fits into far fewer steps than this.
    for (int tries = 0; tries < 64 && crowded(placed); ++tries) {
        QRect next = placed.translated(step, step).intersected(available);
        if (next.width() < std::max(minimum.width(), 1) || next.height() < std::max(minimum.height(), 1)
            || next.topLeft() != placed.topLeft() + QPoint(step, step)) {
            if (wrapped)
                break;
            wrapped = true;
            next = fitFrame(QRect(available.topLeft(), frame.size()), available, minimum);
        }
        placed = next;
    }
    return placed;
}

QRect shownFrame(QRect frame, bool firstOpening, bool centre, const QRect &available, const QSize &minimum,
                 const QList<QRect> &others)
{
    if (available.isEmpty())
        return frame;
    // A window larger than the screen at its least would be pushed by the window manager until
    // its bottom shows, its title bar above the screen: it gives up the part that does not fit.
    const QSize least = minimum.boundedTo(available.size());
    if (centre)
        frame.moveCenter(available.center());
    frame = fitFrame(frame, available, least);
    if (firstOpening)
        frame = cascadeFrame(frame, others, available, least);
    return frame;
}

QList<QRect> otherWindowFrames(const QWidget *window)
{
    QList<QRect> frames;
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = other->windowType();
        if (other == window || !other->isVisible() || (type != Qt::Window && type != Qt::Dialog))
            continue;
        // Frameless helpers (the tray's icon, bubbles) are no windows a title bar could hide.
        if (other->windowFlags() & (Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint))
            continue;
        frames.append(other->frameGeometry());
    }
    return frames;
}

namespace {

// A guess until a shown window tells: a title bar and thin borders.
QMargins s_frameMargins(2, 28, 2, 2);

QMargins marginsOf(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

// Places one window at each show and keeps its geometry in the defaults.
class GeometryKeeper final : public QObject
{
public:
    GeometryKeeper(QWidget *window, const QString &name, Kept kept)
        : QObject(window), m_window(window), m_key(geometryKey(name)), m_kept(kept)
    {
        window->installEventFilter(this);
        // Windows still open at quit are kept as they are then.
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
            if (m_window->isVisible())
                save();
        });
        m_settle.setSingleShot(true);
        m_settle.setInterval(1500);
        // The frame may come without a move of the window: looked at again a moment after.
        m_recheck.setSingleShot(true);
        m_recheck.setInterval(300);
        connect(&m_recheck, &QTimer::timeout, this, [this] {
            settle();
            if (m_settle.isActive())
                m_recheck.start();
        });
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            if (!event->spontaneous())
                place();
            break;
        case QEvent::Hide:
            if (!event->spontaneous())
                save();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // The window manager adds its frame once the window is mapped: only then is it known
            // whether the framed window still fits.
            if (m_settle.isActive())
                settle();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QRect available() const
    {
        const QScreen *screen = screenForWindow(m_window);
        return screen ? screen->availableGeometry() : QRect();
    }

    QMargins margins() const
    {
        const QMargins own = marginsOf(m_window);
        return own.isNull() && !m_window->isVisible() ? s_frameMargins : own;
    }

    QSize minimumFrame(const QMargins &margins) const
    {
        const QSize least = m_window->minimumSize().expandedTo(m_window->minimumSizeHint());
        return least.grownBy(margins);
    }

    void apply(const QRect &frame, const QMargins &margins)
    {
        const QSize size = frame.size().shrunkBy(margins);
        if (size != m_window->size())
            m_window->resize(size);
        // move() places a window's frame, decorations included.
        if (frame.topLeft() != m_window->frameGeometry().topLeft())
            m_window->move(frame.topLeft());
    }

    // Where the compositor places windows: the size kept, nothing moved.
    void placeSizeOnly()
    {
        if (m_kept == Kept::PositionOnly) {
            // Its own size, whatever size a tile gave it while shown before.
            m_window->resize(m_window->sizeHint().expandedTo(m_window->minimumSizeHint()));
            return;
        }
        if (!m_placed) {
            m_placed = true;
            m_stored = UserDefaults::standard().value(m_key).toString();
            const QSize size = sizeOf(m_stored);
            if (size.isValid())
                m_window->resize(size.expandedTo(m_window->minimumSizeHint()));
        }
        const QRect area = available();
        if (!area.isEmpty() && !area.size().expandedTo(m_window->size()).isEmpty()
            && (m_window->width() > area.width() || m_window->height() > area.height()))
            m_window->resize(m_window->size().boundedTo(area.size()));
    }

    // The size in a stored state: "WxH" where only sizes are kept, the window system's saved
    // geometry otherwise (a state from an X11 session).
    QSize sizeOf(const QString &stored) const
    {
        const QStringList parts = stored.split(QLatin1Char('x'));
        if (parts.size() == 2) {
            bool w = false;
            bool h = false;
            const QSize size(parts[0].toInt(&w), parts[1].toInt(&h));
            if (w && h && size.width() > 0 && size.height() > 0)
                return size;
        }
        QWidget probe;
        const QByteArray state = QByteArray::fromBase64(stored.toLatin1());
        if (!state.isEmpty() && probe.restoreGeometry(state))
            return probe.size();
        return QSize();
    }

    void place()
    {
        if (!programPlacesWindows()) {
            placeSizeOnly();
            return;
        }
        bool restored = false;
        const bool first = !m_placed;
        if (first) {
            m_placed = true;
            const QString stored = UserDefaults::standard().value(m_key).toString();
            const QByteArray state = QByteArray::fromBase64(stored.toLatin1());
            const QSize size = m_window->size();
            if (!state.isEmpty() && m_window->restoreGeometry(state)) {
                restored = true;
                m_stored = stored;
                if (m_kept == Kept::PositionOnly)
                    m_window->resize(size);
            }
        }
        const QRect area = available();
        if (area.isEmpty())
            return;
        const QMargins frameMargins = margins();
        fitLeastToScreen(area, frameMargins);
        // Unplaced, the platform would centre the window without its frame, and every window
        // on the same spot.
        const bool fresh = first && !restored;
        const QRect frame = shownFrame(m_window->geometry().marginsAdded(frameMargins), fresh,
            fresh && !m_window->testAttribute(Qt::WA_Moved), area, minimumFrame(frameMargins),
            fresh ? otherWindowFrames(m_window) : QList<QRect>());
        apply(frame, frameMargins);
        m_corrections = 0;
        m_settle.start();
        m_recheck.start();
    }

    // A window whose least size (its layout's, at a large font or scale) is more than the screen
    // holds asks for no more than the screen has: the window manager would otherwise move it until
    // its bottom shows, the title bar above the screen.
    void fitLeastToScreen(const QRect &area, const QMargins &frameMargins)
    {
        const QSize room = area.size().shrunkBy(frameMargins);
        const QSize least = m_window->minimumSize().expandedTo(m_window->minimumSizeHint());
        if (room.isValid() && (least.width() > room.width() || least.height() > room.height()))
            m_window->setMinimumSize(least.boundedTo(room));
    }

    void settle()
    {
        if (!programPlacesWindows())
            return;
        const QMargins own = marginsOf(m_window);
        if (own.isNull() || !m_window->isVisible())
            return;
        s_frameMargins = own;
        const QRect area = available();
        const QRect frame = m_window->frameGeometry();
        if (area.isEmpty() || area.contains(frame) || ++m_corrections > 3)
            return;
        fitLeastToScreen(area, own);
        apply(fitFrame(frame, area, minimumFrame(own).boundedTo(area.size())), own);
    }

    void save()
    {
        if (!m_placed)
            return;
        const bool sizeOnly = !programPlacesWindows();
        // A position is not the program's to keep where the compositor places windows; nor is a
        // size the window did not choose (maximised, full screen).
        if (sizeOnly && (m_kept == Kept::PositionOnly || (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))))
            return;
        const QString state = sizeOnly ? QStringLiteral("%1x%2").arg(m_window->width()).arg(m_window->height())
                                       : QString::fromLatin1(m_window->saveGeometry().toBase64());
        // Unchanged, the defaults file is not written again.
        if (state == m_stored)
            return;
        m_stored = state;
        UserDefaults::standard().setValue(m_key, state);
    }

    QWidget *m_window;
    QString m_key;
    Kept m_kept;
    QString m_stored;
    bool m_placed = false;
    int m_corrections = 0;
    QTimer m_settle;
    QTimer m_recheck;
};

} // namespace

void keepGeometry(QWidget *window, const QString &name, Kept kept)
{
    if (window)
        new GeometryKeeper(window, name, kept);
}

QString geometryKey(const QString &name)
{
    return QStringLiteral("windowGeometry ") + name;
}

QMargins expectedFrameMargins()
{
    return s_frameMargins;
}

} // namespace quorvel::WindowPlacement
