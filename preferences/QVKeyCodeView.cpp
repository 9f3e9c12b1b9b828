#include "QVKeyCodeView.h"

#include "DesktopAccess.h"
#include "HotKeyCodes.h"
#include "LocalizedStrings.h"
#include "PaletteTones.h"
#include "RoundedRect.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFocusEvent>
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

// A screen reader reads the field as a hot-key field named by its label, with the key it holds as
// its text and value.
class KeyCodeViewAccessible final : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit KeyCodeViewAccessible(QVKeyCodeView *view) : QAccessibleWidget(view, QAccessible::HotkeyField) { }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return view()->displayText();
        return QAccessibleWidget::text(type);
    }

    QString text(int startOffset, int endOffset) const override
    {
        return view()->displayText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(view()->displayText().size()); }
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    const QVKeyCodeView *view() const { return static_cast<const QVKeyCodeView *>(object()); }
};

QAccessibleInterface *keyCodeViewInterface(const QString &, QObject *object)
{
    if (auto *view = qobject_cast<QVKeyCodeView *>(object))
        return new KeyCodeViewAccessible(view);
    return nullptr;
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
    static const bool accessible = [] {
        QAccessible::installFactory(keyCodeViewInterface);
        return true;
    }();
    Q_UNUSED(accessible)
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // A little smaller than the pane's text, at whatever size the desktop's font is.
    QFont small = font();
    if (small.pointSizeF() > 0)
        small.setPointSizeF(small.pointSizeF() * 0.9);
    setFont(small);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QVKeyCodeView::~QVKeyCodeView() = default;

void QVKeyCodeView::setNewKey(const HotKeyCodes::KeyCombination &key)
{
    m_key = key;
    updateGeometry();
    update();
    QAccessibleValueChangeEvent changed(this, displayText());
    QAccessible::updateAccessibility(&changed);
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
    // While recording, a key combination is the hot key, not a shortcut of the window; the keys
    // that belong to the window go on to it.
    if (event->type() == QEvent::ShortcutOverride && hasFocus() && !isWindowKey(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool QVKeyCodeView::isWindowKey(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // Plain or with Shift they move the focus, press the default button or cancel, as in any
        // other field.
        return modifiers == Qt::NoModifier;
    default:
        return false;
    }
}

void QVKeyCodeView::keyPressEvent(QKeyEvent *event)
{
    if (isWindowKey(event)) {
        // Tab and Shift+Tab were taken by the focus chain before this; Return and Esc go on to the
        // window.
        event->ignore();
        return;
    }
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
    const HotKeyCodes::KeyCombination key { keysym, HotKeyCodes::modifiersForQtModifiers(event->modifiers().toInt()) };
    switch (HotKeyCodes::refusalForCombination(key)) {
    case HotKeyCodes::HotKeyRefusal::WindowKey:
        emit keyRefused(tr_(QStringLiteral("pref_hotKeyWindowKey")));
        return;
    case HotKeyCodes::HotKeyRefusal::NeedsModifier:
        emit keyRefused(tr_(QStringLiteral("pref_hotKeyNeedsModifier")));
        return;
    case HotKeyCodes::HotKeyRefusal::Usable:
        break;
    }
    m_key = key;
    updateGeometry();
    // Recorded, the key gives the keys on to the next control, as a filled field does on Tab;
    // alone in its window it just gives them up.
    DesktopAccess::moveFocus(this, true);
    if (hasFocus())
        clearFocus();
    m_hasFirstResponder = false;
    update();
    emit keyRecorded();
    QAccessibleValueChangeEvent changed(this, displayText());
    QAccessible::updateAccessibility(&changed);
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
