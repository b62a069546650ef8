#include "FrameDrawing.h"

#include "AnimationPosition.h"
#include "Tables.h"

#include "GL.h"

#include <algorithm>

namespace plimsek {

void DrawFrame() {
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1.0f, 1.0f, 1.0f);
    glLineWidth(3.0f);
    // A drawing's counted entries can run past the table; the frame never does.
    const std::int32_t last = std::clamp<std::int32_t>(DrawProgress, -1, DrawPointsSize - 1);
    glBegin(GL_LINE_STRIP);
    for (std::int32_t k = 0; k <= last; ++k) {
        const Point3& p = DrawPoints[k];
        if (IsSeparator(p)) {
            glEnd();
            glBegin(GL_LINE_STRIP);
        } else {
            glVertex3f(p.x, p.y, p.z);
        }
    }
    glEnd();
}

} // namespace plimsek
