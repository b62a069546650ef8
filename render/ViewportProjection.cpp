#include "ViewportProjection.h"

#include "Projection.h"

// The 1.1 entry points, with what each platform needs before them.
#include <qopengl.h>

namespace plimsek {

void SetViewportAndProjection(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const OrthoBox box = ProjectionFor(width, height);
    glOrtho(box.left, box.right, box.bottom, box.top, box.nearZ, box.farZ);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

} // namespace plimsek
