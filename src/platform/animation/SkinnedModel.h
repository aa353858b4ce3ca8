#pragma once
// A model drawn on its object, posed by bone objects.
//
// On awake the model asset is loaded and its bones are bound by name to
// objects already under the character (the limb objects that carry ragdoll
// bodies and hit colliders), looked for under `rootBone` when set, else
// under this object and then under its parent. A bone with no object is
// created, as a child of its parent bone's object, in its rest pose; bound
// objects are put into their rest pose too (and moved under their parent
// bone's object when they sit elsewhere), so the skin fits them. From then
// on the bones are ordinary transforms: the animator, ragdoll limbs,
// head-look, IK and transform copies all move them, and the skin follows.
//
// Models without bones (weapons, props) are drawn rigidly on the object.
#include <memory>
#include <string>
#include <vector>

#include "platform/animation/ModelAsset.h"
#include "platform/math/Color4.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {

class SkinnedModel : public SceneComponent {
 public:
  // ---- designer fields ------------------------------------------------
  std::string model;                                // model asset name
  Color4 color = Color4::white();                   // tint over the materials' colours
  bool visible = true;                              // shown; a hidden model is not drawn
  ShadowCasting shadowCasting = ShadowCasting::On;  // shadowsOnly: casts a shadow, is not seen
  bool receiveShadows = true;
  float lodDistance = 18;      // beyond it the lighter mesh is drawn [m, > 0], times the quality's LOD bias
  Ref<SceneObject> rootBone;   // where bones are looked for; unset: here, then the parent

  void awake() override;
  void start() override;
  // Wears another model from now on: its bones are bound again (the objects
  // already there by name, in the new model's rest pose).
  void setModel(const std::string& name);

  const ModelAsset* asset() const { return asset_.get(); }
  const std::shared_ptr<const ModelAsset>& sharedAsset() const { return asset_; }
  // Bound bone objects, one per model bone (none once destroyed).
  const std::vector<Ref<SceneObject>>& bones() const { return bones_; }
  SceneObject* bone(std::string_view name) const;
  int bonesCreated() const { return created_; }

  // Skinning matrices (bone pose × inverse bind), in this object's space.
  void skinMatrices(std::vector<Mat4>& out) const;

  bool isVisible() const { return isActiveAndEnabled() && visible && shadowCasting != ShadowCasting::ShadowsOnly; }
  bool castsShadows() const { return isActiveAndEnabled() && visible && shadowCasting != ShadowCasting::Off; }

 private:
  void bind();
  std::shared_ptr<const ModelAsset> asset_;
  std::vector<Ref<SceneObject>> bones_;
  int created_ = 0;
  bool bound_ = false;
};

}  // namespace eng
