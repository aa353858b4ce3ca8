#pragma once
// Matrices at the renderer's edge. Mat4 (platform/math) holds the view and
// projections; see there why meshes wound with their cross product along the
// outward normal are front faces under glFrontFace(GL_CW).
#include <array>

#include "platform/math/Mat4.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"

namespace eng::gl {

using eng::Mat4;

// The 3x3 matrix that carries normals of a TRS transform: rotation *
// inverse scale (column-major, 9 floats).
std::array<float, 9> normalMatrix(Quat rotation, Vec3 scale);

}  // namespace eng::gl
