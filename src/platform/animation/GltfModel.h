#pragma once
// glTF 2.0 files (.gltf with its .bin, or .glb) in and out of ModelAsset.
//
// glTF is right-handed; the game's world is left-handed. Both agree on y up
// and a character facing +z, so the edge mirrors x: positions and normals
// negate x, rotations (x, y, z, w) become (x, -y, -z, w), inverse bind
// matrices are mirrored on both sides, and triangles swap their winding.
// Writing does the same, so a file written here opens the right way round
// in any glTF viewer and real art drops in without changes.
//
// Loading reads mesh primitives (triangles), materials (base colour factor
// and texture, roughness, metallic), the first skin and every animation.
// It fills `out` only when the whole file is good; otherwise `error` names
// the file and the part ("meshes[0].primitives[1].attributes.JOINTS_0: ...").
#include <string>

#include "platform/animation/ModelAsset.h"

namespace eng {

bool loadGltfModel(const std::string& path, ModelAsset& out, std::string& error);
// Writes `model` as `path` (.gltf) and its buffer beside it (same stem, .bin).
bool writeGltfModel(const ModelAsset& model, const std::string& path, std::string& error);

}  // namespace eng
