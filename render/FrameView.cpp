/*
 * Sets the viewport and fixed-function matrices from the box ProjectionFor computes.
 */
#include "FrameView.h"

#include "Projection.h"

#include "GL.h"

namespace plimsek {

void SetFrameView(int width, int height) {
    SetFrameView(0, 0, width, height);
}

void SetFrameView(int left, int bottom, int width, int height) {
    glViewport(left, bottom, width, height);
    glMatrixMode(GL_PROJECTION);
    // glOrtho multiplies the current matrix, so without this reset each resize would compound the
    // last.
    glLoadIdentity();
    const OrthoBox box = ProjectionFor(width, height);
    glOrtho(box.left, box.right, box.bottom, box.top, box.nearZ, box.farZ);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

} // namespace plimsek
