#pragma once

// The OpenGL 1.1 entry points the frame calls, for every front end: Windows'
// gl.h needs the calling-convention macros of windows.h before it.
#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>
