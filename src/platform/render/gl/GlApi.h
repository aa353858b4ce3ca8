#pragma once
// OpenGL 3.3 core entry points. The system libGL exports them directly, so
// no loader is needed; include this only from .cpp files of the renderer and
// the UI drawing, never from headers that game code sees.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
