#pragma once

#include <QColor>
#include <QPalette>

#include <functional>

class QWidget;

namespace quorvel {

// Colours that views draw by hand, taken from the palette the desktop gives. The windows were
// drawn for a light look (white rows, light grey gradients, dark text); on a light palette those
// colours stand as drawn, and on a dark one each keeps its hue while its lightness is mirrored
// between the palette's paper (Base or Window) and ink (Text or WindowText), so light areas become
// dark ones and the palette's text stays readable on them.
namespace PaletteTones {

// The paper and ink roles of a surface: a list (Base, Text) or a window background (Window,
// WindowText).
enum class Surface { List, Window };

QPalette::ColorRole paperRole(Surface surface);
QPalette::ColorRole inkRole(Surface surface);

// True when the surface's paper is darker than its ink.
bool isDark(const QPalette &palette, Surface surface = Surface::List);

// a and b mixed: 0 is a, 1 is b.
QColor mix(const QColor &a, const QColor &b, qreal amount);

// A colour of the light look as this palette shows it (see above).
QColor adapt(const QPalette &palette, const QColor &lightLook, Surface surface = Surface::List);

// A grey of the light look, 0 black to 1 white, as this palette shows it.
QColor grey(const QPalette &palette, qreal level, Surface surface = Surface::List);

// Relative luminance and contrast ratio as accessibility guidelines define them (1 to 21).
qreal luminance(const QColor &colour);
qreal contrast(const QColor &a, const QColor &b);

// The text colour for a background drawn by hand: the palette's ink when it reads well there,
// else whichever of black and white reads better.
QColor textOn(const QColor &background, const QPalette &palette, Surface surface = Surface::List);
// The preferred colour when it reads well on the background, else black or white.
QColor readableOn(const QColor &background, const QColor &preferred);
// The colour, deepened towards black (or lifted towards white) as little as needed to read well
// with the fixed one: a badge's fill under a fixed text colour, or a tinted text on its badge.
QColor separateFrom(const QColor &colour, const QColor &fixed);

// Gives a widget that the light look drew on white paper (a details area, a memo sheet) the
// palette's paper and ink for its window background and text.
void usePaper(QWidget *widget);

// Runs apply now and again whenever the application's palette changes (the desktop switched
// between light and dark), once the widget has taken the new palette: for colours a widget
// derived from the palette and set on itself or its children.
void followPalette(QWidget *widget, std::function<void()> apply);

} // namespace PaletteTones
} // namespace quorvel
