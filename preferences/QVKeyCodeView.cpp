#include "QVKeyCodeView.h"

#include "HotKeyCodes.h"
#include "LocalizedStrings.h"
#include "PaletteTones.h"
#include "RoundedRect.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>

namespace quorvel {

namespace {

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

} // namespace

QString QVKeyCodeView::nativeText(const HotKeyCodes::KeyCombination &key)
{
    const QString portable = HotKeyCodes::textForCombination(key);
    if (portable.isEmpty())
        return portable;
    // The stored text names keys in English; shown, each part takes the name Qt's own
    // translations give it for the user's language ("Strg" for Ctrl in German). Super has no
    // such name and keeps the desktop's own.
    const QString keyName = HotKeyCodes::keyNameForKeysym(key.keysym);
    const QKeySequence sequence = QKeySequence::fromString(keyName, QKeySequence::PortableText);
    QString text = sequence.count() == 1 ? sequence.toString(QKeySequence::NativeText) : keyName;
    if (text.isEmpty())
        text = keyName;
    const struct
    {
        std::uint32_t bit;
        const char *name;
    } parts[] = { { HotKeyCodes::ShiftKey, "Shift" }, { HotKeyCodes::OptionKey, "Alt" }, { HotKeyCodes::CmdKey, "Ctrl" } };
    // Built from the key outwards so the order stays the stored one: Ctrl, Alt, Shift, Super.
    if (key.modifiers & HotKeyCodes::ControlKey)
        text = QStringLiteral("Super+") + text;
    for (const auto &part : parts) {
        if (key.modifiers & part.bit)
            text = QCoreApplication::translate("QShortcut", part.name) + QLatin1Char('+') + text;
    }
    return text;
}

QVKeyCodeView::QVKeyCodeView(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setFont(QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QVKeyCodeView::~QVKeyCodeView() = default;

void QVKeyCodeView::setNewKey(const HotKeyCodes::KeyCombination &key)
{
    m_key = key;
    updateGeometry();
    update();
}

QString QVKeyCodeView::displayText() const
{
    const QString text = nativeText(m_key);
    return text.isEmpty() ? tr_(QStringLiteral("PressKey")) : text;
}

QSize QVKeyCodeView::sizeHint() const
{
    const QFontMetrics metrics(font());
    return { std::max(140, metrics.horizontalAdvance(displayText()) + 30), metrics.height() + 12 };
}

bool QVKeyCodeView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // While recording, a key combination is the hot key, not a shortcut of the window.
        if (hasFocus()) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        // Tab and Backtab would move the focus before reaching keyPressEvent.
        keyPressEvent(static_cast<QKeyEvent *>(event));
        return true;
    default:
        break;
    }
    return QWidget::event(event);
}

void QVKeyCodeView::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    if (isModifierKey(event->key()))
        return;
    // The symbol the active layout puts on the pressed key, without modifiers: Ctrl+Shift+1 is
    // "Ctrl+Shift+1" rather than "!", and the letters of every layout are their own. A key event
    // that does not carry its X key (no X display) is named by its Qt key.
    std::uint32_t keysym = 0;
    if (event->nativeScanCode() > 0 && event->nativeScanCode() < 256)
        keysym = HotKeyCodes::keysymForXKeycode(static_cast<std::uint8_t>(event->nativeScanCode()));
    if (!keysym)
        keysym = HotKeyCodes::keysymForQtKey(event->key(), event->text(), event->modifiers().testFlag(Qt::KeypadModifier));
    if (!keysym || HotKeyCodes::keyNameForKeysym(keysym).isEmpty()) {
        emit keyRefused(tr_(QStringLiteral("pref_hotKeyNotRecorded")));
        return;
    }
    m_key = { keysym, HotKeyCodes::modifiersForQtModifiers(event->modifiers().toInt()) };
    updateGeometry();
    clearFocus();
    m_hasFirstResponder = false;
    update();
    emit keyRecorded();
}

void QVKeyCodeView::focusInEvent(QFocusEvent *event)
{
    m_hasFirstResponder = true;
    update();
    QWidget::focusInEvent(event);
}

void QVKeyCodeView::focusOutEvent(QFocusEvent *event)
{
    m_hasFirstResponder = false;
    update();
    QWidget::focusOutEvent(event);
}

void QVKeyCodeView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void QVKeyCodeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const float radius = std::min(15.0F, static_cast<float>(bounds.height() / 2));
    const QPainterPath path = RoundedRect::bezierPathWithRoundedRect(bounds, radius);
    // A field's face: the palette's paper, with a frame and text in its ink.
    painter.fillPath(path, palette().color(QPalette::Base));
    const QColor frame = PaletteTones::grey(palette(), 0.333);
    if (m_hasFirstResponder)
        painter.strokePath(path, QPen(palette().color(QPalette::Active, QPalette::Highlight), 3));
    else
        painter.strokePath(path, QPen(frame, 1));
    painter.setPen(frame);
    const QRect textRect = rect().adjusted(10, 0, -10, 0);
    painter.drawText(textRect, Qt::AlignCenter, painter.fontMetrics().elidedText(displayText(), Qt::ElideRight, textRect.width()));
}

} // namespace quorvel
