#include "FrameView.h"

#include "Projection.h"

#include "GL.h"

namespace plimsek {

void SetFrameView(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const OrthoBox box = ProjectionFor(width, height);
    glOrtho(box.left, box.right, box.bottom, box.top, box.nearZ, box.farZ);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

} // namespace plimsek
