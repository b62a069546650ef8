#pragma once

#include <QMargins>
#include <QWidget>

class QAbstractButton;

namespace plimsek {

// The dialog's frame where the client draws it (Wayland): a caption bar with an
// empty caption and a close box, and a thin border round the client area. The
// window system's own title bar there would offer minimise and maximise too,
// and a minimised modal dialog cannot be brought back. Dragging the caption
// bar moves the dialog; the close box closes it.
class CaptionBar : public QWidget {
public:
    explicit CaptionBar(QWidget* dialog);

    // Whether the dialog draws its own frame on this platform.
    static bool Wanted();
    // Round the client area, caption bar included.
    static QMargins Frame();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QAbstractButton* CloseBox;
};

} // namespace plimsek
