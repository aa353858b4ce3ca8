#pragma once
// A renderer draws a mesh on its object with a material. The mesh is a
// primitive (box, sphere, capsule, cylinder, plane, unit-sized like the
// physics primitives and scaled by the object) or a static triangle mesh.
//
// Materials: the renderer has a shared material (made from its fields the
// first time it is needed, or given in code) and, once material() is asked
// for, its own copy of it, so that changing one object's colour or shader
// leaves the others that share the material alone. A renderer whose `shader`
// field is empty has no material and draws nothing.
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Color4.h"
#include "platform/math/Vec3.h"
#include "platform/render/EnumNames.h"
#include "platform/render/Material.h"
#include "platform/scene/SceneComponent.h"

namespace eng {

enum class MeshKind { Box, Sphere, Capsule, Cylinder, Plane, Triangles };
inline constexpr std::array<std::string_view, 6> kMeshKindNames = {"box",      "sphere", "capsule",
                                                                   "cylinder", "plane",  "triangles"};
template <>
struct ValueTraits<MeshKind> : EnumByName<MeshKind, kMeshKindNames> {};

enum class ShadowCasting { Off, On, ShadowsOnly };
inline constexpr std::array<std::string_view, 3> kShadowCastingNames = {"off", "on", "shadowsOnly"};
template <>
struct ValueTraits<ShadowCasting> : EnumByName<ShadowCasting, kShadowCastingNames> {};

class Renderer : public SceneComponent {
 public:
  // ---- designer fields ------------------------------------------------
  MeshKind mesh = MeshKind::Box;
  std::vector<Vec3> vertices;                       // "triangles" mesh: object-space corners [m]
  std::vector<int> triangles;                       // "triangles" mesh: three vertex indices per triangle
  Shader shader{"Standard"};                        // of the shared material; empty: no material
  Color4 color = Color4::white();                   // the shared material's "_Color"
  std::string texture;                              // the shared material's texture asset; empty: plain colour
  Vec3 mainTextureScale{1, 1, 0};                   // repeats per metre of surface (x, y; z unused)
  bool visible = true;                              // shown; a hidden renderer is not drawn
  ShadowCasting shadowCasting = ShadowCasting::On;  // shadowsOnly: casts a shadow, is not seen
  bool receiveShadows = true;

  void awake() override;

  // ---- materials ------------------------------------------------------
  // Null when the renderer has no material.
  Material* sharedMaterial();
  // Replaces the shared material; a later material() copies the new one.
  void setSharedMaterial(std::shared_ptr<Material> m);
  // This renderer's own copy, made from the shared material the first time
  // (and after setSharedMaterial); null when it has no material.
  Material* material();
  bool hasMaterial() { return sharedMaterial() != nullptr; }
  bool hasOwnMaterial() const { return own_ != nullptr; }
  // Copies made so far (a swap repeated on one renderer reuses its copy).
  int materialCopies() const { return copies_; }
  // What draws: the own copy when there is one, else the shared material.
  const Material* drawnMaterial();

  // Drawn at all: enabled, active, shown and not shadows-only.
  bool isVisible() const { return isActiveAndEnabled() && visible && shadowCasting != ShadowCasting::ShadowsOnly; }
  bool castsShadows() const { return isActiveAndEnabled() && visible && shadowCasting != ShadowCasting::Off; }
  // A "triangles" mesh whose indices fit its vertices (primitives always do).
  bool meshValid() const;

 private:
  std::shared_ptr<Material> shared_, own_;
  bool sharedBuilt_ = false;
  int copies_ = 0;
};

}  // namespace eng
