// What the end-to-end tests need to see of an X display from outside the
// program: the screen as a picture, whether the pointer is hidden, and how two
// pictures differ. Plain Xlib and QImage, no Qt application, no window.
//
//   x11probe shot OUT.png [WINDOW]  the root window, as the screen shows it, or
//                                   the window of that ID as it has drawn itself
//                                   (one placed off the screen too)
//   x11probe cursor                 "hidden" or "shown": the pointer's image now
//   x11probe compare A.png B.png [X Y W H]
//                                   "<differing pixels> <white in A> <white in B>",
//                                   leaving out the rectangle given (a window over the frame)

#include <QImage>
#include <QRect>
#include <QString>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool IsWhite(QRgb p) {
    return qRed(p) == 255 && qGreen(p) == 255 && qBlue(p) == 255;
}

int Shot(Display* display, const char* out, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return 1;
    XImage* x =
        XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (x == nullptr) return 1;
    QImage image(attributes.width, attributes.height, QImage::Format_RGB32);
    for (int y = 0; y < attributes.height; ++y)
        for (int col = 0; col < attributes.width; ++col) {
            const unsigned long p = XGetPixel(x, col, y);
            image.setPixel(col, y,
                           qRgb(int((p & x->red_mask) >> 16), int((p & x->green_mask) >> 8),
                                int(p & x->blue_mask)));
        }
    XDestroyImage(x);
    return image.save(QString::fromLocal8Bit(out), "PNG") ? 0 : 1;
}

int PointerState(Display* display) {
    int event = 0;
    int error = 0;
    if (!XFixesQueryExtension(display, &event, &error)) return 1;
    XFixesCursorImage* cursor = XFixesGetCursorImage(display);
    if (cursor == nullptr) return 1;
    bool shown = false;
    for (int i = 0; i < cursor->width * cursor->height; ++i)
        shown = shown || (cursor->pixels[i] >> 24) != 0;
    XFree(cursor);
    std::printf("%s\n", shown ? "shown" : "hidden");
    return 0;
}

int Compare(const char* a, const char* b, QRect skipped) {
    const QImage first = QImage(QString::fromLocal8Bit(a)).convertToFormat(QImage::Format_RGB32);
    const QImage second = QImage(QString::fromLocal8Bit(b)).convertToFormat(QImage::Format_RGB32);
    if (first.isNull() || second.isNull() || first.size() != second.size()) {
        std::fprintf(stderr, "x11probe: pictures missing or of different sizes\n");
        return 1;
    }
    long differing = 0, whiteFirst = 0, whiteSecond = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            if (skipped.contains(x, y)) continue;
            const QRgb p = first.pixel(x, y);
            const QRgb q = second.pixel(x, y);
            differing += p != q ? 1 : 0;
            whiteFirst += IsWhite(p) ? 1 : 0;
            whiteSecond += IsWhite(q) ? 1 : 0;
        }
    std::printf("%ld %ld %ld\n", differing, whiteFirst, whiteSecond);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "compare") == 0)
        return Compare(argv[2], argv[3], QRect());
    if (argc == 8 && std::strcmp(argv[1], "compare") == 0)
        return Compare(
            argv[2], argv[3],
            QRect(std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7])));
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x11probe: no display\n");
        return 1;
    }
    int status = 2;
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "shot") == 0)
        status = Shot(display, argv[2],
                      argc == 4 ? std::strtoul(argv[3], nullptr, 0) : DefaultRootWindow(display));
    if (argc == 2 && std::strcmp(argv[1], "cursor") == 0) status = PointerState(display);
    XCloseDisplay(display);
    if (status == 2)
        std::fprintf(stderr, "usage: x11probe shot OUT.png [WINDOW] | cursor | compare A B\n");
    return status;
}
