/*
 * Derives hand-drawn colours from the current palette and keeps widgets that set such colours in
 * step with palette changes. adapt() mirrors a light-look colour's lightness between the palette's
 * paper and ink when the paper is the darker of the two. contrast() and luminance() measure
 * readability, and readableOn() and separateFrom() pick or shift colours until the ratio reaches
 * kReadable. followPalette() runs a callback now and installs a filter object, owned by the
 * widget, that reruns the callback after each application palette change.
 */
#include "PaletteTones.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quorvel::PaletteTones {

namespace {

// Below this ratio text is hard to read (the guidelines' figure for normal text).
constexpr qreal kReadable = 4.5;

qreal linear(qreal channel)
{
    // Converts a gamma-encoded channel in 0..1 to linear light, which the luminance weights below
    // require.
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

QPalette::ColorRole paperRole(Surface surface)
{
    return surface == Surface::List ? QPalette::Base : QPalette::Window;
}

QPalette::ColorRole inkRole(Surface surface)
{
    return surface == Surface::List ? QPalette::Text : QPalette::WindowText;
}

bool isDark(const QPalette &palette, Surface surface)
{
    // Compares the surface's paper with its ink, so the test depends only on which of the two is
    // lighter.
    return palette.color(paperRole(surface)).lightnessF() < palette.color(inkRole(surface)).lightnessF();
}

QColor mix(const QColor &a, const QColor &b, qreal amount)
{
    const QColor x = a.toRgb();
    const QColor y = b.toRgb();
    // Alpha is blended as well, so mixing with a transparent colour fades the result.
    const auto blend = [amount](float p, float q) { return float(p + (q - p) * amount); };
    return QColor::fromRgbF(blend(x.redF(), y.redF()), blend(x.greenF(), y.greenF()), blend(x.blueF(), y.blueF()),
        blend(x.alphaF(), y.alphaF()));
}

QColor adapt(const QPalette &palette, const QColor &lightLook, Surface surface)
{
    // Light palettes get the colour exactly as it was drawn.
    if (!isDark(palette, surface))
        return lightLook;
    // Distance from white in the light look becomes distance from the paper here.
    const qreal paper = palette.color(paperRole(surface)).lightnessF();
    const qreal ink = palette.color(inkRole(surface)).lightnessF();
    const QColor hsl = lightLook.toHsl();
    // Worked example: with paper 0.2 and ink 0.9, white (lightness 1) maps to 0.2, black maps to
    // 0.9, and lightness 0.8 maps to 0.2 + 0.2 × 0.7 = 0.34.
    const qreal lightness = std::clamp(paper + (1 - hsl.lightnessF()) * (ink - paper), 0.0, 1.0);
    // The same amount of colour, not the same saturation: a pale tint near white stays a faint
    // tint near the dark paper instead of turning into a vivid one.
    const auto room = [](qreal l) { return 1 - std::abs(2 * l - 1); };
    // room(l) is the largest chroma HSL allows at lightness l: 0 at black and white, 1 at
    // mid-grey. For example, saturation 1 at lightness 0.9 gives chroma 0.2; at lightness 0.34,
    // room is 0.68, so saturation becomes about 0.29.
    const qreal chroma = hsl.hslSaturationF() * room(hsl.lightnessF());
    // Guards against dividing by zero when the new lightness is pure black or pure white.
    const qreal saturation = room(lightness) > 0 ? std::min(1.0, chroma / room(lightness)) : 0;
    return QColor::fromHslF(hsl.hslHueF(), float(saturation), float(lightness), hsl.alphaF()).toRgb();
}

QColor grey(const QPalette &palette, qreal level, Surface surface)
{
    // The grey level goes through adapt(), so on a dark palette level 1 (white) becomes the paper
    // colour.
    return adapt(palette, QColor::fromRgbF(float(level), float(level), float(level)), surface);
}

qreal luminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

qreal contrast(const QColor &a, const QColor &b)
{
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    // Adding 0.05 keeps the ratio finite for black; black against white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor textOn(const QColor &background, const QPalette &palette, Surface surface)
{
    return readableOn(background, palette.color(inkRole(surface)));
}

QColor readableOn(const QColor &background, const QColor &preferred)
{
    if (contrast(preferred, background) >= kReadable)
        return preferred;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // On a tie, black is chosen.
    return contrast(black, background) >= contrast(white, background) ? black : white;
}

QColor separateFrom(const QColor &colour, const QColor &fixed)
{
    // A fixed colour with luminance above 0.18 pushes the colour towards black; a darker fixed
    // colour pushes it towards white.
    const QColor away = luminance(fixed) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    QColor shown = colour;
    // Takes up to 20 steps of 5% each and stops at the first mix that reaches kReadable. After
    // step 20 the colour is fully black or white, even if that still falls short.
    for (int step = 1; step <= 20 && contrast(shown, fixed) < kReadable; ++step)
        shown = mix(colour, away, step / 20.0);
    return shown;
}

namespace {

class PaletteFollower final : public QObject
{
public:
    PaletteFollower(QWidget *widget, std::function<void()> apply)
        : QObject(widget), m_widget(widget), m_apply(std::move(apply))
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Seen before the widget resolves its own palette: applied after it has.
        if (watched == m_widget && event->type() == QEvent::ApplicationPaletteChange && !m_queued) {
            m_queued = true;
            // The single shot runs on a later pass of the event loop, after the widget has handled
            // the event itself. It is tied to this filter, which is the widget's child, so it is
            // dropped if the widget is destroyed first.
            QTimer::singleShot(0, this, [this] {
                m_queued = false;
                m_apply();
            });
        }
        // The event is never swallowed, so the widget still handles it.
        return false;
    }

private:
    QWidget *m_widget;
    std::function<void()> m_apply;
    bool m_queued = false;
};

} // namespace

void followPalette(QWidget *widget, std::function<void()> apply)
{
    if (!widget)
        return;
    // The first call runs at once; the filter is parented to the widget and is destroyed along
    // with it.
    apply();
    new PaletteFollower(widget, std::move(apply));
}

void usePaper(QWidget *widget)
{
    followPalette(widget, [widget] {
        // Starts from the application palette for the widget's class, not the widget's own
        // palette, so a rerun does not build on an earlier override.
        QPalette palette = QApplication::palette(widget);
        for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
            palette.setColor(group, QPalette::Window, palette.color(group, QPalette::Base));
            palette.setColor(group, QPalette::WindowText, palette.color(group, QPalette::Text));
        }
        widget->setPalette(palette);
        // Without auto-fill, the widget would not paint its Window colour behind its children.
        widget->setAutoFillBackground(true);
    });
}

} // namespace quorvel::PaletteTones
