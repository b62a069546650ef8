#include "FrameDrawing.h"

#include "SharedValues.h"
#include "Tables.h"

#include "GL.h"

#include <algorithm>

namespace plimsek {

void DrawFrame() {
    // Opaque black: where the window's buffer has an alpha channel (Wayland's
    // do, whatever format is asked for), alpha 0 lets the compositor show what
    // lies below the window.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1.0f, 1.0f, 1.0f);
    glLineWidth(LineWidth);
    DrawStrips(0, LastDrawnEntry());
}

void DrawStrips(std::int32_t first, std::int32_t last) {
    glBegin(GL_LINE_STRIP);
    for (std::int32_t k = std::max(first, 0); k <= last; ++k) {
        const Point3& p = DrawPoints[k];
        if (IsSeparator(p)) {
            glEnd();
            // Separators in a row only open empty strips, which draw nothing.
            glBegin(GL_LINE_STRIP);
        } else {
            glVertex3f(p.x, p.y, p.z);
        }
    }
    glEnd();
}

std::int32_t LastDrawnEntry() {
    // The upper bound keeps DrawStrips inside DrawPoints; -1 would make its loop run zero times.
    return std::clamp<std::int32_t>(DrawProgress, -1, DrawPointsSize - 1);
}

} // namespace plimsek
