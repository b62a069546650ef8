#pragma once

#include <QHash>
#include <QIcon>
#include <QProxyStyle>

namespace plimsek {

// The desktop's own style, with each standard icon (a dialog button's, a
// message box's) loaded once. Qt's styles load such an icon from its file
// every time one is asked for, and Qt's pixmap cache keeps every load's
// pixmaps until its 10 MiB are full, so each error box and file chooser opened
// left the program a little bigger.
class SharedStandardIcons : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override;

private:
    // By icon and layout direction, the one thing besides the icon that picks
    // a standard icon when no style option comes with the request.
    mutable QHash<int, QIcon> icons_;
};

} // namespace plimsek
