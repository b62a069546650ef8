#include "SharedStandardIcons.h"

#include <QGuiApplication>
#include <QWidget>

namespace plimsek {

QIcon SharedStandardIcons::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                        const QWidget* widget) const {
    // An option can carry state that changes the icon: those are not kept.
    if (option != nullptr) return QProxyStyle::standardIcon(icon, option, widget);
    const Qt::LayoutDirection direction =
        widget != nullptr ? widget->layoutDirection() : QGuiApplication::layoutDirection();
    const int key = int(icon) * 2 + (direction == Qt::RightToLeft ? 1 : 0);
    auto kept = icons_.constFind(key);
    if (kept == icons_.constEnd())
        kept = icons_.insert(key, QProxyStyle::standardIcon(icon, option, widget));
    return *kept;
}

} // namespace plimsek
