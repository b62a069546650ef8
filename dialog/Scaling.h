#pragma once

#include "DialogDesign.h"

#include <QRect>

namespace plimsek {

// The dialog is designed for a screen of 120 pixels per inch, where a line of
// text in its own font is 20 pixels high (DialogDesign). On other screens every
// edge and font size is multiplied by (line height here) / 20 and rounded.

// Line height of the dialog's own font on a screen of the given logical density.
// The font keeps the design's proportion of leading (18 px of glyphs in a 20 px line),
// so the result does not depend on which sans-serif the system happens to pick.
int DialogLineHeight(qreal logicalDpi);

// Called before the application object is made. Qt would scale every window by
// the screen's density over 96 (by 1.25 at 120 dpi): the dialog, which lays itself
// out for the density, would come out scaled twice and its picture blurred. Qt's
// factor is rounded down instead, so it stays 1 below 192 dpi, where the layout
// is in the screen's own pixels, and is a whole number above. Qt's scaling
// settings in the environment (QT_SCALE_FACTOR and the like) are set aside.
void UseWholeDevicePixels();

// A design rectangle scaled edge by edge to the given line height (ScaleDesignBox).
QRect ScaleRect(DesignBox design, int lineHeight);

} // namespace plimsek
