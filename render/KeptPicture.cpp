#include "KeptPicture.h"

#include "FrameDrawing.h"
#include "GL.h"
#include "Tables.h"

#include <algorithm>
#include <cmath>

namespace plimsek {

namespace {

// The window position of a drawing point at z 0 through a column-major
// matrix and the viewport; w is 1 for the frame's orthographic projection.
void ToWindow(const float (&m)[16], const GLint (&view)[4], float x, float y, float& wx,
              float& wy) {
    const float cx = m[0] * x + m[4] * y + m[12];
    const float cy = m[1] * x + m[5] * y + m[13];
    const float cw = m[3] * x + m[7] * y + m[15];
    wx = view[0] + (cx / cw + 1) * 0.5f * view[2];
    wy = view[1] + (cy / cw + 1) * 0.5f * view[3];
}

void Multiply(const float (&a)[16], const float (&b)[16], float (&product)[16]) {
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[column * 4 + k];
            product[column * 4 + row] = sum;
        }
}

} // namespace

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

// The strips of entries first..last touch only the pixels near their
// vertices' box: a wide line reaches half its width to each side of the
// segment and never past its ends. The box is taken through the matrices the
// frame was drawn with, so it holds for any view a front end sets.
void KeptPicture::BoxAddedStrips(std::int32_t first, std::int32_t last, int width, int height) {
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (std::int32_t k = std::max(first, 0); k <= last; ++k) {
        const Point3& p = DrawPoints[k];
        if (IsSeparator(p)) continue;
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    if (minX > maxX || minY > maxY) {
        ChangedBox = PixelBox{}; // only separators: nothing drawn
        return;
    }
    float projection[16];
    float modelView[16];
    float m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    Multiply(projection, modelView, m);
    GLint view[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, view);

    float left = INFINITY, right = -INFINITY, bottom = INFINITY, top = -INFINITY;
    for (const float x : {minX, maxX})
        for (const float y : {minY, maxY}) {
            float wx = 0;
            float wy = 0;
            ToWindow(m, view, x, y, wx, wy);
            left = std::min(left, wx);
            right = std::max(right, wx);
            bottom = std::min(bottom, wy);
            top = std::max(top, wy);
        }
    // An infinite coordinate (a value beyond a float's range in the drawing)
    // leaves nothing to bound: the whole frame then goes to the screen.
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(bottom) ||
        !std::isfinite(top)) {
        ChangedBox = PixelBox{0, 0, width, height};
        return;
    }
    constexpr float Margin = LineWidth / 2 + 1;
    const float x0 = std::clamp(std::floor(left - Margin), 0.0f, float(width));
    const float x1 = std::clamp(std::ceil(right + Margin), 0.0f, float(width));
    const float y0 = std::clamp(std::floor(bottom - Margin), 0.0f, float(height));
    const float y1 = std::clamp(std::ceil(top + Margin), 0.0f, float(height));
    if (x1 <= x0 || y1 <= y0) {
        ChangedBox = PixelBox{}; // wholly off the frame
        return;
    }
    ChangedBox = PixelBox{int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

void KeptPicture::Paint() {
    int width = 0;
    int height = 0;
    ViewSize(width, height);
    ChangedBox = PixelBox{0, 0, width, height};
    if (!InWindow) {
        DrawFrame();
        return;
    }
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
        glLineWidth(LineWidth);
        DrawStrips(Last, last);
        if (Shown) BoxAddedStrips(Last, last, width, height);
    } else if (Shown) {
        ChangedBox = PixelBox{}; // a tick that adds nothing on the frame
    }
    Shown = true;
    Last = last;
    // Each frame's strips go to the rasteriser on their own: Mesa's software
    // one draws strips added in several frames but rasterised in one batch a
    // few pixels otherwise than the whole frame.
    glFlush();
}

} // namespace plimsek
