/*
 * Builds a strip 30 pixels high along the dialog's top, with a self-painted button whose click
 * calls the dialog's close(). A left press on the strip hands the move over to the window system,
 * and each resize puts the button back at the right end. The strip takes the dialog's width once,
 * at construction; later widths come from outside.
 */
#include "CaptionBar.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace plimsek {

namespace {

// As high as the title bar Wayland's Qt draws, with the same border.
constexpr int CaptionHeight = 30;
constexpr int Border = 3;
constexpr int CloseBoxSide = 18;
constexpr int RightMargin = 8;

// A cross in the caption's text colour, shaded while the pointer is over it.
class CloseCross : public QAbstractButton {
public:
    explicit CloseCross(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("CloseBox"));
        setFocusPolicy(Qt::NoFocus);
        // WA_Hover makes Qt repaint on enter and leave, so the shading follows the pointer.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown())
            painter.fillRect(rect(),
                             palette().color(isDown() ? QPalette::Mid : QPalette::Midlight));
        painter.setPen(QPen(palette().color(QPalette::WindowText), 2));
        // Five pixels in from each side: in the 18-pixel box the cross spans 8 by 8.
        const QRectF cross = QRectF(rect()).adjusted(5, 5, -5, -5);
        painter.drawLine(cross.topLeft(), cross.bottomRight());
        painter.drawLine(cross.bottomLeft(), cross.topRight());
    }
};

} // namespace

CaptionBar::CaptionBar(QWidget* dialog) : QWidget(dialog), CloseBox(new CloseCross(this)) {
    setObjectName(QStringLiteral("CaptionBar"));
    setFocusPolicy(Qt::NoFocus);
    connect(CloseBox, &QAbstractButton::clicked, dialog, &QWidget::close);
    setGeometry(0, 0, dialog->width(), CaptionHeight);
}

bool CaptionBar::Wanted() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QMargins CaptionBar::Frame() {
    return QMargins(Border, CaptionHeight, Border, Border);
}

void CaptionBar::mousePressEvent(QMouseEvent* event) {
    // windowHandle() is null until the native window exists.
    if (event->button() == Qt::LeftButton && window()->windowHandle() != nullptr)
        window()->windowHandle()->startSystemMove();
}

void CaptionBar::resizeEvent(QResizeEvent*) {
    // On a bar 300 pixels wide the box starts at x = 300 - 8 - 18 = 274, y = (30 - 18) / 2 = 6.
    CloseBox->setGeometry(width() - RightMargin - CloseBoxSide, (CaptionHeight - CloseBoxSide) / 2,
                          CloseBoxSide, CloseBoxSide);
}

} // namespace plimsek
