/*
 * Paints two one-pixel rows across the widget's current full width and paints nothing below them.
 */
#include "Bevel.h"

#include <QPainter>

namespace plimsek {

Bevel::Bevel(QWidget* parent) : QWidget(parent) {}

void Bevel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(0, 0, width(), 1, palette().color(QPalette::Dark));
    painter.fillRect(0, 1, width(), 1, palette().color(QPalette::Light));
}

} // namespace plimsek
