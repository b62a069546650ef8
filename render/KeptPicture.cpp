#include "KeptPicture.h"

#include "FrameDrawing.h"
#include "GL.h"
#include "Tables.h"

namespace plimsek {

void KeptPicture::KeepInWindow(bool windowKeepsFrames) {
    *this = KeptPicture{};
    InWindow = windowKeepsFrames;
}

void KeptPicture::ViewSize(int& width, int& height) const {
    GLint view[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, view);
    width = view[0] + view[2];
    height = view[1] + view[3];
}

bool KeptPicture::SizeChanged() const {
    int width = 0;
    int height = 0;
    ViewSize(width, height);
    return !Valid || width != Width || height != Height;
}

void KeptPicture::Paint() {
    if (!InWindow) {
        DrawFrame();
        return;
    }
    int width = 0;
    int height = 0;
    ViewSize(width, height);
    const std::int32_t last = LastDrawnEntry();
    if (!Valid || width != Width || height != Height || Version != DrawPointsVersion ||
        last < Last) {
        DrawFrame();
        Valid = true;
        Width = width;
        Height = height;
        Version = DrawPointsVersion;
    } else if (last > Last) {
        glColor3f(1.0f, 1.0f, 1.0f);
        glLineWidth(3.0f);
        DrawStrips(Last, last);
    }
    Last = last;
    // Each frame's strips go to the rasteriser on their own: Mesa's software
    // one draws strips added in several frames but rasterised in one batch a
    // few pixels otherwise than the whole frame.
    glFlush();
}

} // namespace plimsek
