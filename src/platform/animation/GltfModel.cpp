// glTF reading and writing through tinygltf:
//   [reading]  accessors (checked against their buffers), nodes and the
//              skeleton, meshes, materials, clips
//   [writing]  one buffer, one node per bone, one mesh node per mesh
#include "platform/animation/GltfModel.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

namespace eng {

namespace {

// ---- the mirror between glTF and the game's world ---------------------------

Vec3 mirror(Vec3 v) { return {-v.x, v.y, v.z}; }
// A reflection in x keeps turns about x and reverses those about y and z: (0, 0.707, 0, 0.707)
// becomes (0, -0.707, 0, 0.707). Like the other two overloads it undoes itself when applied twice,
// so reading and writing share it.
Quat mirror(Quat q) { return {q.x, -q.y, -q.z, q.w}; }
Mat4 mirror(const Mat4& m) {
  // M * m * M with M = diag(-1, 1, 1, 1): rows and columns 0 change sign.
  Mat4 r = m;
  // at(0, 0) is negated by both lines when i is 0 and so ends up with its old sign, as the product
  // requires.
  for (int i = 0; i < 4; ++i) {
    r.at(0, i) = -r.at(0, i);
    r.at(i, 0) = -r.at(i, 0);
  }
  return r;
}

// ---- [reading] ---------------------------------------------------------------

struct Reader {
  // Both members are references, so the parsed model and the error string must outlive the reader.
  const tinygltf::Model& g;
  std::string& error;

  // Returns false so that a caller can report and leave in one statement. The text holds the place
  // inside the file; loadGltfModel puts the file name in front.
  bool fail(const std::string& where, const std::string& what) {
    error = where + ": " + what;
    return false;
  }

  // Number of values per element. Types not listed give 0, which cannot match the count a caller
  // asks for, so read() refuses them.
  static int components(int type) {
    switch (type) {
      case TINYGLTF_TYPE_SCALAR: return 1;
      case TINYGLTF_TYPE_VEC2: return 2;
      case TINYGLTF_TYPE_VEC3: return 3;
      case TINYGLTF_TYPE_VEC4: return 4;
      case TINYGLTF_TYPE_MAT4: return 16;
      default: return 0;
    }
  }
  // Bytes per single value; 0 marks a type that read() does not convert, and is refused there.
  static int componentBytes(int ct) {
    switch (ct) {
      case TINYGLTF_COMPONENT_TYPE_BYTE:
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
      case TINYGLTF_COMPONENT_TYPE_SHORT:
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
      case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
      default: return 0;
    }
  }

  // Every element of accessor `index` as floats (`want` components each;
  // integers as they are, or normalised when the accessor says so).
  bool read(int index, int want, std::vector<float>& out, const std::string& where) {
    if (index < 0 || size_t(index) >= g.accessors.size()) return fail(where, "no accessor " + std::to_string(index));
    const tinygltf::Accessor& a = g.accessors[size_t(index)];
    std::string at = where + " (accessor " + std::to_string(index) + ")";
    int n = components(a.type), cb = componentBytes(a.componentType);
    if (n != want) return fail(at, "has " + std::to_string(n) + " components, expected " + std::to_string(want));
    if (cb == 0) return fail(at, "has an unknown component type " + std::to_string(a.componentType));
    if (a.sparse.isSparse) return fail(at, "is sparse, which is not supported");
    out.assign(a.count * size_t(n), 0.0f);
    if (a.bufferView < 0) return true;  // all zeros, as the format says
    if (size_t(a.bufferView) >= g.bufferViews.size()) return fail(at, "points at a missing buffer view");
    const tinygltf::BufferView& v = g.bufferViews[size_t(a.bufferView)];
    if (v.buffer < 0 || size_t(v.buffer) >= g.buffers.size()) return fail(at, "points at a missing buffer");
    const tinygltf::Buffer& b = g.buffers[size_t(v.buffer)];
    size_t elem = size_t(n * cb);
    // A stride of 0 means the elements are tightly packed, so the step is the element's own size,
    // such as 12 bytes for three floats.
    size_t stride = v.byteStride ? v.byteStride : elem;
    size_t start = v.byteOffset + a.byteOffset;
    // The guard keeps count - 1 from wrapping round to a huge number when the accessor is empty.
    if (a.count > 0) {
      // The last element needs only its own bytes, not a whole stride: 10 elements of 12 bytes
      // with stride 32 end at 32 * 9 + 12 = 300, not 320. Interleaved data would be refused
      // wrongly otherwise.
      size_t end = start + stride * (a.count - 1) + elem;
      if (end > v.byteOffset + v.byteLength || end > b.data.size())
        return fail(at, "reads past the end of its buffer (" + std::to_string(end) + " > " +
                            std::to_string(std::min(v.byteOffset + v.byteLength, b.data.size())) + " bytes)");
    }
    const unsigned char* base = b.data.data() + start;
    for (size_t i = 0; i < a.count; ++i) {
      const unsigned char* e = base + i * stride;
      for (int c = 0; c < n; ++c) {
        const unsigned char* p = e + c * cb;
        float f = 0;
        switch (a.componentType) {
          // Copied with memcpy because the bytes may not be aligned for a float; the wider integer
          // cases do the same.
          case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&f, p, 4); break;
          case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: f = a.normalized ? p[0] / 255.0f : float(p[0]); break;
          case TINYGLTF_COMPONENT_TYPE_BYTE: {
            int8_t s;
            std::memcpy(&s, p, 1);
            // Signed bytes reach -128, and -128 / 127 is a little below -1, so the result is held
            // at -1. The 16-bit case has the same edge at -32768.
            f = a.normalized ? std::max(s / 127.0f, -1.0f) : float(s);
            break;
          }
          case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t s;
            std::memcpy(&s, p, 2);
            f = a.normalized ? s / 65535.0f : float(s);
            break;
          }
          case TINYGLTF_COMPONENT_TYPE_SHORT: {
            int16_t s;
            std::memcpy(&s, p, 2);
            f = a.normalized ? std::max(s / 32767.0f, -1.0f) : float(s);
            break;
          }
          case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
            uint32_t s;
            std::memcpy(&s, p, 4);
            f = float(s);
            break;
          }
        }
        // One NaN or infinity would spread through bounds, normals and poses, so the whole
        // accessor is refused.
        if (!std::isfinite(f)) return fail(at, "holds a value that is not a finite number");
        out[i * size_t(n) + size_t(c)] = f;
      }
    }
    return true;
  }
};

// The node's local pose in the game's frame, taken from its matrix when it has one and otherwise
// from the separate parts. A part the node leaves out keeps BonePose's default.
BonePose nodePose(const tinygltf::Node& n) {
  BonePose p;
  if (n.matrix.size() == 16) {
    Mat4 m;
    // The sixteen values are copied index for index, which relies on Mat4 storing its elements in
    // the order glTF uses. The inverse bind matrices are copied the same way.
    for (int i = 0; i < 16; ++i) m.m[size_t(i)] = float(n.matrix[size_t(i)]);
    p.position = m.translation();
    // The lengths of the transformed axes are the scale: a matrix that stretches x by 2 gives cx a
    // length of 2.
    Vec3 cx = m.transformVector(Vec3::right()), cy = m.transformVector(Vec3::up()),
         cz = m.transformVector(Vec3::forward());
    p.scale = {cx.magnitude(), cy.magnitude(), cz.magnitude()};
    // Right-handed basis: forward and up give the rotation.
    Vec3 f = cz.normalized(), u = cy.normalized();
    // lookRotation builds a left-handed basis; mirror in, mirror out.
    p.rotation = mirror(Quat::lookRotation(mirror(f), mirror(u)));
  } else {
    if (n.translation.size() == 3)
      p.position = {float(n.translation[0]), float(n.translation[1]), float(n.translation[2])};
    if (n.rotation.size() == 4)
      p.rotation = Quat{float(n.rotation[0]), float(n.rotation[1]), float(n.rotation[2]), float(n.rotation[3])}
                       .normalized();
    if (n.scale.size() == 3) p.scale = {float(n.scale[0]), float(n.scale[1]), float(n.scale[2])};
  }
  // Both branches leave the pose in glTF's frame and it is mirrored once here. Scale needs no
  // change, since flipping an axis twice cancels out.
  p.position = mirror(p.position);
  p.rotation = mirror(p.rotation);
  return p;
}

bool imageSkipper(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
                  void*) {
  return true;  // textures are looked up by name when drawn, not decoded here
}

// A texture is kept by name, not by index: an image at "tex/brick.png" gives "brick", and an image
// without a URI gives its own name. An unset or out-of-range index gives an empty string, which
// means no texture.
std::string textureNameOf(const tinygltf::Model& g, int texture) {
  if (texture < 0 || size_t(texture) >= g.textures.size()) return {};
  int src = g.textures[size_t(texture)].source;
  if (src < 0 || size_t(src) >= g.images.size()) return {};
  const auto& img = g.images[size_t(src)];
  if (!img.uri.empty()) return std::filesystem::path(img.uri).stem().string();
  return img.name;
}

}  // namespace

// Works on a local ModelAsset and moves it into `out` at the very end, so after a failure `out` is
// as it was and `error` starts with the file name. The skeleton has to come first: meshes and
// clips both use its table from node to bone. Materials come before meshes, which check their
// material index against them.
bool loadGltfModel(const std::string& path, ModelAsset& out, std::string& error) {
  std::string file = std::filesystem::path(path).filename().string();
  tinygltf::TinyGLTF loader;
  // Has to be set before loading, because tinygltf calls it while it parses the images.
  loader.SetImageLoader(imageSkipper, nullptr);
  tinygltf::Model g;
  std::string err, warn;
  // The extension alone picks the parser, and the comparison is case-sensitive.
  bool binary = std::filesystem::path(path).extension() == ".glb";
  bool ok = binary ? loader.LoadBinaryFromFile(&g, &err, &warn, path) : loader.LoadASCIIFromFile(&g, &err, &warn, path);
  if (!ok) {
    while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
    error = file + ": " + (err.empty() ? std::string("not a readable glTF file") : err);
    return false;
  }
  std::string readError;
  Reader r{g, readError};
  // Adds the file name to the reader's message; each r.fail() or failed r.read() below is followed
  // by this.
  auto failed = [&] {
    error = file + ": " + readError;
    return false;
  };
  // A view past the end of its buffer (a cut-off .bin, a wrong length) is
  // refused whole, even where no accessor reads the missing part.
  for (size_t i = 0; i < g.bufferViews.size(); ++i) {
    const tinygltf::BufferView& v = g.bufferViews[i];
    std::string at = "bufferViews[" + std::to_string(i) + "]";
    if (v.buffer < 0 || size_t(v.buffer) >= g.buffers.size()) {
      error = file + ": " + at + ".buffer: no buffer " + std::to_string(v.buffer);
      return false;
    }
    size_t have = g.buffers[size_t(v.buffer)].data.size();
    // Written with a subtraction because byteOffset + byteLength could wrap round for absurd
    // values; the first test makes sure the subtraction itself cannot.
    if (v.byteOffset > have || v.byteLength > have - v.byteOffset) {
      error = file + ": " + at + ": bytes " + std::to_string(v.byteOffset) + ".." +
              std::to_string(v.byteOffset + v.byteLength) + " run past the end of its buffer (" +
              std::to_string(have) + " bytes)";
      return false;
    }
  }
  ModelAsset m;
  m.file = path;

  // Parents of every node.
  std::vector<int> parentOf(g.nodes.size(), -1);
  // glTF lists children, while the code below walks upwards, so the links are turned round here:
  // node 0 with children [1, 2] sets parentOf[1] and parentOf[2] to 0. A node that stays at -1 is
  // a root.
  for (size_t i = 0; i < g.nodes.size(); ++i)
    for (int c : g.nodes[i].children) {
      if (c < 0 || size_t(c) >= g.nodes.size() || parentOf[size_t(c)] != -1 || size_t(c) == i) {
        r.fail("nodes[" + std::to_string(i) + "].children", "child " + std::to_string(c) + " is missing or has two parents");
        return failed();
      }
      parentOf[size_t(c)] = int(i);
    }
  // Number of steps from a node up to its root, 0 for a root. It is used to sort parents before
  // children.
  auto depth = [&](int node) {
    int d = 0;
    for (int p = parentOf[size_t(node)]; p >= 0 && d < 100000; p = parentOf[size_t(p)]) ++d;
    return d;
  };

  // ---- the skeleton: the first skin's joints, parents before children
  std::vector<int> boneOfNode(g.nodes.size(), -1);
  std::vector<int> boneOfJoint;
  if (!g.skins.empty()) {
    const tinygltf::Skin& s = g.skins[0];
    // Bone indices are stored per vertex in a uint8_t, so a larger skeleton would not fit.
    if (s.joints.size() > 255) {
      r.fail("skins[0].joints", "has " + std::to_string(s.joints.size()) + " joints; at most 255 are drawn");
      return failed();
    }
    // Checked before the sort, whose comparison uses these numbers to index parentOf.
    for (size_t j = 0; j < s.joints.size(); ++j) {
      int node = s.joints[j];
      if (node < 0 || size_t(node) >= g.nodes.size()) {
        r.fail("skins[0].joints[" + std::to_string(j) + "]", "is not a node");
        return failed();
      }
    }
    std::vector<float> ibm;
    if (s.inverseBindMatrices >= 0 && !r.read(s.inverseBindMatrices, 16, ibm, "skins[0].inverseBindMatrices"))
      return failed();
    // One matrix of 16 floats per joint; a shorter list would be read past its end in the loop
    // below.
    if (!ibm.empty() && ibm.size() != s.joints.size() * 16) {
      r.fail("skins[0].inverseBindMatrices", "has " + std::to_string(ibm.size() / 16) + " matrices for " +
                                                  std::to_string(s.joints.size()) + " joints");
      return failed();
    }
    std::vector<int> order(s.joints.size());
    for (size_t j = 0; j < order.size(); ++j) order[j] = int(j);
    // A parent is always less deep than its child, so sorting by depth puts it first. The stable
    // sort keeps the file's order among joints of equal depth. With joints [hand at depth 3, hips
    // at depth 1] the order becomes [1, 0].
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return depth(s.joints[size_t(a)]) < depth(s.joints[size_t(b)]); });
    // Maps the file's joint slot to our bone index. Vertices name slots, and the sort may have
    // moved the bones, so the two numbers can differ.
    boneOfJoint.assign(s.joints.size(), 0);
    for (int j : order) {
      int node = s.joints[size_t(j)];
      ModelBone b;
      b.name = g.nodes[size_t(node)].name.empty() ? "joint" + std::to_string(j) : g.nodes[size_t(node)].name;
      // The nearest ancestor that is a joint becomes the parent; plain nodes in between are passed
      // over. This works because ancestors were already given their bone index by the sorted
      // order.
      for (int p = parentOf[size_t(node)]; p >= 0; p = parentOf[size_t(p)])
        if (boneOfNode[size_t(p)] >= 0) {
          b.parent = boneOfNode[size_t(p)];
          break;
        }
      b.rest = nodePose(g.nodes[size_t(node)]);
      if (!ibm.empty()) {
        Mat4 mm;
        // Indexed by j, the joint's slot in the file, and not by the bone's new position, since
        // the matrices follow the order of the joints list.
        for (int k = 0; k < 16; ++k) mm.m[size_t(k)] = ibm[size_t(j) * 16 + size_t(k)];
        b.inverseBind = mirror(mm);
      }
      // The size before push_back is the index the new bone will get.
      boneOfNode[size_t(node)] = int(m.bones.size());
      boneOfJoint[size_t(j)] = int(m.bones.size());
      m.bones.push_back(std::move(b));
    }
    // Without matrices in the file, each one is the inverse of the bone's model-space rest
    // transform, so a mesh in the rest pose is left undeformed.
    if (ibm.empty()) {  // the rest pose is the bind pose
      std::vector<Mat4> ms(m.bones.size());
      auto rest = m.restPose();
      poseToModelSpace(m, rest, ms);
      for (size_t i = 0; i < ms.size(); ++i) m.bones[i].inverseBind = ms[i].inverse();
    }
  }

  // ---- materials
  for (size_t i = 0; i < g.materials.size(); ++i) {
    const auto& gm = g.materials[i];
    ModelMaterial mat;
    mat.name = gm.name.empty() ? "material" + std::to_string(i) : gm.name;
    const auto& pbr = gm.pbrMetallicRoughness;
    // A base colour without exactly four values leaves ModelMaterial's default in place.
    if (pbr.baseColorFactor.size() == 4)
      mat.baseColor = {float(pbr.baseColorFactor[0]), float(pbr.baseColorFactor[1]), float(pbr.baseColorFactor[2]),
                       float(pbr.baseColorFactor[3])};
    mat.texture = textureNameOf(g, pbr.baseColorTexture.index);
    // Values outside the range are pulled in and not refused, unlike the structural errors
    // elsewhere.
    mat.roughness = float(std::clamp(pbr.roughnessFactor, 0.0, 1.0));
    mat.metallic = float(std::clamp(pbr.metallicFactor, 0.0, 1.0));
    mat.normalTexture = textureNameOf(g, gm.normalTexture.index);
    mat.normalScale = float(std::clamp(gm.normalTexture.scale, 0.0, 8.0));
    m.materials.push_back(std::move(mat));
  }

  // ---- meshes, from the nodes that place them (world pose of a rigid node
  // is baked in; a node under a bone rides on that bone)
  std::vector<Mat4> nodeWorld(g.nodes.size());
  {
    // A node's world matrix needs its parent's, so nodes are visited by depth, with roots first.
    // nodePose already mirrors, so the products are in the game's frame.
    std::vector<int> byDepth(g.nodes.size());
    for (size_t i = 0; i < byDepth.size(); ++i) byDepth[i] = int(i);
    std::stable_sort(byDepth.begin(), byDepth.end(), [&](int a, int b) { return depth(a) < depth(b); });
    for (int n : byDepth) {
      BonePose p = nodePose(g.nodes[size_t(n)]);
      Mat4 local = Mat4::trs(p.position, p.rotation, p.scale);
      int parent = parentOf[size_t(n)];
      nodeWorld[size_t(n)] = parent >= 0 ? nodeWorld[size_t(parent)] * local : local;
    }
  }
  // The loop runs over nodes and not over meshes: a mesh placed by two nodes is built twice, once
  // for each place, and one that no node uses is left out.
  for (size_t ni = 0; ni < g.nodes.size(); ++ni) {
    const tinygltf::Node& node = g.nodes[ni];
    if (node.mesh < 0) continue;
    if (size_t(node.mesh) >= g.meshes.size()) {
      r.fail("nodes[" + std::to_string(ni) + "].mesh", "mesh " + std::to_string(node.mesh) + " does not exist");
      return failed();
    }
    // -1 means no skin and 0 is the skin the skeleton was built from; joint slots of another skin
    // would not match boneOfJoint.
    if (node.skin > 0) {
      r.fail("nodes[" + std::to_string(ni) + "].skin", "uses skin " + std::to_string(node.skin) + "; one skin per model");
      return failed();
    }
    // A skinned node's own transform is left out, as the format says, because its joints place the
    // vertices. A rigid node's world transform is baked in below.
    bool skinnedNode = node.skin == 0;
    int rigidBone = -1;  // the bone a rigid part rides on
    // The search starts at the node itself, so a mesh on a joint node rides on that joint, and
    // otherwise on the nearest joint above it. If there is none, rigidBone stays -1 and the part
    // is static.
    for (int p = int(ni); p >= 0 && !skinnedNode; p = parentOf[size_t(p)])
      if (boneOfNode[size_t(p)] >= 0) {
        rigidBone = boneOfNode[size_t(p)];
        break;
      }
    // Rigid parts: vertices into model space, then bound to their bone.
    Mat4 place = skinnedNode ? Mat4::identity() : nodeWorld[ni];
    const tinygltf::Mesh& gmesh = g.meshes[size_t(node.mesh)];
    for (size_t pi = 0; pi < gmesh.primitives.size(); ++pi) {
      const auto& prim = gmesh.primitives[pi];
      std::string where = "meshes[" + std::to_string(node.mesh) + "].primitives[" + std::to_string(pi) + "]";
      // -1 is tinygltf's value for a mode that is not set, and triangles are the format's default.
      if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) {
        r.fail(where + ".mode", "is " + std::to_string(prim.mode) + "; only triangles (4) are drawn");
        return failed();
      }
      // Accessor index of an attribute, or -1 when the primitive does not have it.
      auto attr = [&](const char* name) {
        auto it = prim.attributes.find(name);
        return it == prim.attributes.end() ? -1 : it->second;
      };
      int aPos = attr("POSITION");
      if (aPos < 0) {
        r.fail(where + ".attributes", "has no POSITION");
        return failed();
      }
      std::vector<float> pos, nrm, uv, tan, joints, weights;
      if (!r.read(aPos, 3, pos, where + ".attributes.POSITION")) return failed();
      // The number of positions sets the vertex count, and the other attributes are measured
      // against it.
      size_t count = pos.size() / 3;
      // A missing attribute is fine and leaves its vector empty, which the vertex loop tests for.
      // One that is present must have an element for each position, because the loop reads it at
      // the same index.
      auto readSame = [&](const char* name, int want, std::vector<float>& v) {
        int a = attr(name);
        if (a < 0) return true;
        if (!r.read(a, want, v, where + ".attributes." + name)) return false;
        if (v.size() / size_t(want) != count)
          return r.fail(where + ".attributes." + name, "has " + std::to_string(v.size() / size_t(want)) +
                                                           " elements for " + std::to_string(count) + " positions");
        return true;
      };
      if (!readSame("NORMAL", 3, nrm) || !readSame("TEXCOORD_0", 2, uv) || !readSame("TANGENT", 4, tan) ||
          !readSame("JOINTS_0", 4, joints) || !readSame("WEIGHTS_0", 4, weights))
        return failed();
      if (skinnedNode && (joints.empty() || weights.empty())) {
        r.fail(where + ".attributes", "a skinned mesh needs JOINTS_0 and WEIGHTS_0");
        return failed();
      }
      ModelMesh mesh;
      mesh.name = gmesh.name.empty() ? "mesh" + std::to_string(node.mesh) : gmesh.name;
      // Each primitive becomes a mesh of its own, so a "Body" with two primitives gives "Body#0"
      // and "Body#1".
      if (gmesh.primitives.size() > 1) mesh.name += "#" + std::to_string(pi);
      // Tests the name in the file and not mesh.name, where a "#1" at the end would hide the
      // suffix. "Tree_LOD1" gets lod 1; a name that is just "_LOD1" does not.
      if (gmesh.name.size() > 5 && gmesh.name.ends_with("_LOD1")) mesh.lod = 1;
      // Only too large an index is refused; -1, for no material, passes and is stored as it is.
      if (prim.material >= int(m.materials.size())) {
        r.fail(where + ".material", "material " + std::to_string(prim.material) + " does not exist");
        return failed();
      }
      mesh.material = prim.material;
      // True also for a rigid part that rides on a bone: it is drawn through the same joints and
      // weights, with a single bone.
      mesh.skinned = skinnedNode || rigidBone >= 0;
      // Tangents only go with the file's own normals (ours would not match them).
      mesh.tangents = !tan.empty() && !nrm.empty();
      mesh.vertices.resize(count);
      for (size_t v = 0; v < count; ++v) {
        ModelVertex& mv = mesh.vertices[v];
        Vec3 p{pos[v * 3], pos[v * 3 + 1], pos[v * 3 + 2]};
        // Mirrored first and placed second, because `place` is already in the game's frame.
        mv.position = place.transformPointAffine(mirror(p));
        // Only the direction is transformed, without translation, and normalising takes out the
        // node's scale.
        if (!nrm.empty()) mv.normal = place.transformVector(mirror(Vec3{nrm[v * 3], nrm[v * 3 + 1], nrm[v * 3 + 2]})).normalized();
        if (!uv.empty()) {
          mv.uv[0] = uv[v * 2];
          mv.uv[1] = uv[v * 2 + 1];
        }
        if (!tan.empty() && !nrm.empty()) {
          // The mirror flips cross products too, so the file's handedness
          // already reads the same in the game's frame (see ModelVertex).
          Vec3 t = place.transformVector(mirror(Vec3{tan[v * 4], tan[v * 4 + 1], tan[v * 4 + 2]})).normalized();
          mv.tangent[0] = t.x;
          mv.tangent[1] = t.y;
          mv.tangent[2] = t.z;
          // The sign is all that matters here, so the value is snapped to exactly -1 or 1.
          mv.tangent[3] = tan[v * 4 + 3] < 0 ? -1.0f : 1.0f;
        }
        if (skinnedNode) {
          float sum = 0;
          for (int k = 0; k < 4; ++k) {
            float j = joints[v * 4 + size_t(k)];
            // Checked for all four slots, those of zero weight included, since the next line uses
            // each one as an index.
            if (j < 0 || size_t(j) >= boneOfJoint.size()) {
              r.fail(where + ".attributes.JOINTS_0", "vertex " + std::to_string(v) + " names joint " +
                                                         std::to_string(int(j)) + " of a skin with " +
                                                         std::to_string(boneOfJoint.size()));
              return failed();
            }
            // From file slot to bone: in the example of hand and hips above, slot 0 is the hand,
            // which became bone 1.
            mv.joints[k] = uint8_t(boneOfJoint[size_t(j)]);
            mv.weights[k] = std::max(0.0f, weights[v * 4 + size_t(k)]);
            sum += mv.weights[k];
          }
          // With no usable weight the vertex follows its first joint entirely, which also avoids a
          // division by zero.
          if (sum <= 1e-6f) {
            mv.weights[0] = 1;
            mv.weights[1] = mv.weights[2] = mv.weights[3] = 0;
          } else {
            // Makes the weights add up to 1: 0.6 and 0.2 become 0.75 and 0.25.
            for (float& w : mv.weights) w /= sum;
          }
        } else if (rigidBone >= 0) {
          // Just the first joint is named here; the other joints and the weights keep
          // ModelVertex's defaults.
          mv.joints[0] = uint8_t(rigidBone);
        }
      }
      std::vector<float> idx;
      if (prim.indices >= 0) {
        if (!r.read(prim.indices, 1, idx, where + ".indices")) return failed();
      } else {
        // A primitive without indices uses its vertices in order, so 0, 1, 2 and so on are made up
        // and the code below has one case to handle.
        idx.resize(count);
        for (size_t v = 0; v < count; ++v) idx[v] = float(v);
      }
      if (idx.size() % 3 != 0) {
        r.fail(where + ".indices", "has " + std::to_string(idx.size()) + " indices, not whole triangles");
        return failed();
      }
      mesh.indices.resize(idx.size());
      for (size_t k = 0; k < idx.size(); k += 3) {
        // All three corners are checked before any is stored, because the normals below index the
        // vertices with them.
        for (size_t c = 0; c < 3; ++c)
          if (idx[k + c] < 0 || size_t(idx[k + c]) >= count) {
            r.fail(where + ".indices", "index " + std::to_string(long(idx[k + c])) + " is past the " +
                                           std::to_string(count) + " vertices");
            return failed();
          }
        // The mirror turns the winding round.
        mesh.indices[k] = uint32_t(idx[k]);
        // The last two corners change places: (0, 1, 2) is stored as (0, 2, 1).
        mesh.indices[k + 1] = uint32_t(idx[k + 2]);
        mesh.indices[k + 2] = uint32_t(idx[k + 1]);
      }
      if (nrm.empty()) {  // flat-ish normals from the triangles
        // The positions are mirrored and the winding is swapped; each of these alone would reverse
        // the cross product, and together they keep the normal on the side the file meant. The
        // product is added without normalising it, so larger triangles count for more at a shared
        // vertex.
        for (size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
          Vec3 a = mesh.vertices[mesh.indices[k]].position, b = mesh.vertices[mesh.indices[k + 1]].position,
               c = mesh.vertices[mesh.indices[k + 2]].position;
          Vec3 n = Vec3::cross(b - a, c - a);
          for (size_t c2 = 0; c2 < 3; ++c2) mesh.vertices[mesh.indices[k + c2]].normal += n;
        }
        for (auto& v : mesh.vertices) v.normal = v.normal.normalized();
      }
      if (!mesh.vertices.empty()) {
        // Starting at the first vertex avoids a made-up extreme value. A mesh without vertices
        // keeps the default bounds.
        mesh.boundsMin = mesh.boundsMax = mesh.vertices[0].position;
        for (auto& v : mesh.vertices) {
          mesh.boundsMin = Vec3::min(mesh.boundsMin, v.position);
          mesh.boundsMax = Vec3::max(mesh.boundsMax, v.position);
        }
      }
      m.meshes.push_back(std::move(mesh));
    }
  }

  // ---- clips
  for (size_t ai = 0; ai < g.animations.size(); ++ai) {
    const auto& ga = g.animations[ai];
    AnimationClip clip;
    clip.name = ga.name.empty() ? "clip" + std::to_string(ai) : ga.name;
    for (size_t ci = 0; ci < ga.channels.size(); ++ci) {
      const auto& gc = ga.channels[ci];
      std::string where = "animations[" + std::to_string(ai) + "].channels[" + std::to_string(ci) + "]";
      if (gc.target_node < 0 || size_t(gc.target_node) >= g.nodes.size()) {
        r.fail(where + ".target.node", "is not a node");
        return failed();
      }
      int bone = boneOfNode[size_t(gc.target_node)];
      if (bone < 0) continue;  // moves a node outside the skeleton: nothing of ours
      ClipChannel c;
      c.bone = bone;
      // Values per key: 3 for position and scale, 4 for a rotation's quaternion.
      int want = 3;
      if (gc.target_path == "translation") c.path = ClipChannel::Path::Position;
      else if (gc.target_path == "rotation") c.path = ClipChannel::Path::Rotation, want = 4;
      else if (gc.target_path == "scale") c.path = ClipChannel::Path::Scale;
      else continue;  // morph weights: not used
      if (gc.sampler < 0 || size_t(gc.sampler) >= ga.samplers.size()) {
        r.fail(where + ".sampler", "sampler " + std::to_string(gc.sampler) + " does not exist");
        return failed();
      }
      const auto& smp = ga.samplers[size_t(gc.sampler)];
      std::string sw = "animations[" + std::to_string(ai) + "].samplers[" + std::to_string(gc.sampler) + "]";
      // Times and values land in flat arrays, so key k owns the values from k * want on.
      if (!r.read(smp.input, 1, c.times, sw + ".input") || !r.read(smp.output, want, c.values, sw + ".output"))
        return failed();
      bool cubic = smp.interpolation == "CUBICSPLINE";
      // Anything that is neither STEP nor CUBICSPLINE ends up as a plain channel with step false,
      // and so does a spline once its tangents are dropped.
      c.step = smp.interpolation == "STEP";
      size_t keys = c.times.size();
      if (cubic) {  // in-tangent, value, out-tangent per key: keep the values
        if (c.values.size() != keys * size_t(want) * 3) {
          r.fail(sw + ".output", "has the wrong count for a cubic spline");
          return failed();
        }
        std::vector<float> v(keys * size_t(want));
        // Each key holds three groups and the middle one is the value. For a rotation, key 2
        // starts at (2 * 3 + 1) * 4 = 28.
        for (size_t k = 0; k < keys; ++k)
          for (int e = 0; e < want; ++e) v[k * size_t(want) + size_t(e)] = c.values[(k * 3 + 1) * size_t(want) + size_t(e)];
        c.values = std::move(v);
      }
      // Splines were cut down to one group per key above, so this test holds for each kind of
      // interpolation.
      if (c.values.size() != keys * size_t(want)) {
        r.fail(sw + ".output", "has " + std::to_string(c.values.size() / size_t(want)) + " keys for " +
                                   std::to_string(keys) + " times");
        return failed();
      }
      // Two keys at the same time are allowed; only a step backwards is refused. The duration
      // below relies on the last time being the largest.
      for (size_t k = 1; k < keys; ++k)
        if (c.times[k] < c.times[k - 1]) {
          r.fail(sw + ".input", "times go backwards at key " + std::to_string(k));
          return failed();
        }
      for (size_t k = 0; k < keys; ++k) {
        float* v = &c.values[k * size_t(want)];
        if (c.path == ClipChannel::Path::Rotation) {
          // Normalised before mirroring, since rotations stored as small integers are only roughly
          // of unit length. Scale keys need no change.
          Quat q = mirror(Quat{v[0], v[1], v[2], v[3]}.normalized());
          v[0] = q.x, v[1] = q.y, v[2] = q.z, v[3] = q.w;
        } else if (c.path == ClipChannel::Path::Position) {
          v[0] = -v[0];
        }
      }
      // The clip lasts as long as its longest channel: ends at 0.8 and 1.2 give 1.2. The test on
      // keys protects back(), which must not be called on an empty vector.
      if (keys) clip.duration = std::max(clip.duration, c.times.back());
      clip.channels.push_back(std::move(c));
    }
    // Added even when each of its channels was skipped, so clip numbers still follow the file.
    m.clips.push_back(std::move(clip));
  }

  // A name the caller put in `out` wins over the file's stem. It must be read before the move
  // below replaces `out`.
  m.name = out.name.empty() ? std::filesystem::path(path).stem().string() : out.name;
  out = std::move(m);
  return true;
}

// ---- [writing] -----------------------------------------------------------------

namespace {
// Collects the output model and appends the raw bytes to its first buffer. That buffer has to be
// there before view() or accessor() is called, so writeGltfModel adds it at the start.
struct Writer {
  tinygltf::Model g;
  std::vector<unsigned char>& data() { return g.buffers[0].data; }

  // Appends the bytes as a new buffer view and returns its index. The buffer is first padded to a
  // multiple of 4, from 13 to 16 bytes for example, because glTF wants data aligned to its
  // component size. A target of 0 is left unset, as for matrices and animation data.
  int view(const void* bytes, size_t n, int target) {
    while (data().size() % 4) data().push_back(0);
    tinygltf::BufferView v;
    v.buffer = 0;
    // Taken after the padding and before the insert, so it points at the first byte of the new
    // data.
    v.byteOffset = data().size();
    v.byteLength = n;
    if (target) v.target = target;
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    data().insert(data().end(), p, p + n);
    g.bufferViews.push_back(v);
    return int(g.bufferViews.size() - 1);
  }
  // Gives each accessor a view of its own, so the data is tightly packed and needs neither offset
  // nor stride. elemBytes must agree with type and componentType, since nothing here compares
  // them. The bounds are optional and left empty by most callers.
  int accessor(const void* bytes, size_t count, int type, int componentType, size_t elemBytes, int target,
               std::vector<double> mn = {}, std::vector<double> mx = {}) {
    tinygltf::Accessor a;
    a.bufferView = view(bytes, count * elemBytes, target);
    a.count = count;
    a.type = type;
    a.componentType = componentType;
    a.minValues = std::move(mn);
    a.maxValues = std::move(mx);
    g.accessors.push_back(a);
    return int(g.accessors.size() - 1);
  }
};
}  // namespace

// The reverse of loadGltfModel: positions, rotations, matrices and winding are mirrored back on
// the way out, and the model itself is not changed. Bones are written first, because the skin and
// the clips refer to their nodes through boneNode.
bool writeGltfModel(const ModelAsset& model, const std::string& path, std::string& error) {
  Writer w;
  w.g.asset.version = "2.0";
  w.g.asset.generator = "lastlight asset maker";
  std::filesystem::path fp(path);
  tinygltf::Buffer buf;
  // A name without a folder, so it is looked for beside the .gltf: "out/crate.gltf" refers to
  // "crate.bin".
  buf.uri = fp.stem().string() + ".bin";
  w.g.buffers.push_back(buf);
  tinygltf::Scene scene;

  // Textures by name.
  std::map<std::string, int> textureIndex;
  for (auto& m : model.materials) {
    tinygltf::Material gm;
    gm.name = m.name;
    gm.pbrMetallicRoughness.baseColorFactor = {m.baseColor.r, m.baseColor.g, m.baseColor.b, m.baseColor.a};
    gm.pbrMetallicRoughness.roughnessFactor = m.roughness;
    gm.pbrMetallicRoughness.metallicFactor = m.metallic;
    auto textureOf = [&](const std::string& name) {
      // The index offered is the one a new texture would get, and it is used only if the name is
      // new. Two materials with the same texture therefore share one entry.
      auto [it, fresh] = textureIndex.try_emplace(name, int(w.g.textures.size()));
      if (fresh) {
        tinygltf::Image img;
        // The reader takes the stem of this URI, which gives the same name back.
        img.uri = name + ".png";
        img.name = name;
        w.g.images.push_back(img);
        tinygltf::Texture t;
        t.source = int(w.g.images.size() - 1);
        w.g.textures.push_back(t);
      }
      return it->second;
    };
    if (!m.texture.empty()) gm.pbrMetallicRoughness.baseColorTexture.index = textureOf(m.texture);
    if (!m.normalTexture.empty()) {
      gm.normalTexture.index = textureOf(m.normalTexture);
      gm.normalTexture.scale = m.normalScale;
    }
    w.g.materials.push_back(gm);
  }

  // Bones: one node each, nested as the skeleton.
  std::vector<int> boneNode(model.bones.size());
  for (size_t i = 0; i < model.bones.size(); ++i) {
    const ModelBone& b = model.bones[i];
    tinygltf::Node n;
    n.name = b.name;
    Vec3 p = mirror(b.rest.position);
    Quat q = mirror(b.rest.rotation);
    n.translation = {p.x, p.y, p.z};
    n.rotation = {q.x, q.y, q.z, q.w};
    // A scale of one is the format's default, so it is left out.
    if (b.rest.scale != Vec3::one()) n.scale = {b.rest.scale.x, b.rest.scale.y, b.rest.scale.z};
    boneNode[i] = int(w.g.nodes.size());
    w.g.nodes.push_back(n);
  }
  // A second pass, because it needs the node index of each parent. Bones without a parent become
  // roots of the scene.
  for (size_t i = 0; i < model.bones.size(); ++i) {
    int parent = model.bones[i].parent;
    if (parent >= 0) w.g.nodes[size_t(boneNode[size_t(parent)])].children.push_back(boneNode[i]);
    else scene.nodes.push_back(boneNode[i]);
  }
  if (!model.bones.empty()) {
    tinygltf::Skin skin;
    skin.name = "Skeleton";
    std::vector<float> ibm;
    for (size_t i = 0; i < model.bones.size(); ++i) {
      // Joints are listed in bone order, so a vertex's bone index is also its joint slot and can
      // be written unchanged.
      skin.joints.push_back(boneNode[i]);
      Mat4 m = mirror(model.bones[i].inverseBind);
      ibm.insert(ibm.end(), m.m.begin(), m.m.end());
    }
    // 64 bytes per element: 16 floats of 4 bytes.
    skin.inverseBindMatrices = w.accessor(ibm.data(), model.bones.size(), TINYGLTF_TYPE_MAT4,
                                          TINYGLTF_COMPONENT_TYPE_FLOAT, 64, 0);
    w.g.skins.push_back(skin);
  }

  // Meshes: one glTF mesh with one primitive per ModelMesh.
  for (auto& mesh : model.meshes) {
    // Skipped because a glTF accessor must have at least one element.
    if (mesh.vertices.empty() || mesh.indices.empty()) continue;
    std::vector<float> pos, nrm, uv, tan, wt;
    std::vector<uint8_t> jt;
    // Starts inside out so that the first vertex sets both ends. The bounds are taken from the
    // mirrored positions, to match what is written.
    Vec3 mn{1e30f, 1e30f, 1e30f}, mx{-1e30f, -1e30f, -1e30f};
    for (auto& v : mesh.vertices) {
      Vec3 p = mirror(v.position), n = mirror(v.normal);
      pos.insert(pos.end(), {p.x, p.y, p.z});
      nrm.insert(nrm.end(), {n.x, n.y, n.z});
      uv.insert(uv.end(), {v.uv[0], v.uv[1]});
      Vec3 t = mirror(Vec3{v.tangent[0], v.tangent[1], v.tangent[2]});
      // The handedness in the fourth value is written as it is, just as the reader keeps its sign.
      tan.insert(tan.end(), {t.x, t.y, t.z, v.tangent[3]});
      jt.insert(jt.end(), {v.joints[0], v.joints[1], v.joints[2], v.joints[3]});
      wt.insert(wt.end(), {v.weights[0], v.weights[1], v.weights[2], v.weights[3]});
      mn = Vec3::min(mn, p);
      mx = Vec3::max(mx, p);
    }
    std::vector<uint32_t> idx(mesh.indices.size());
    // The same swap as in the reader; doing it twice restores the order.
    for (size_t k = 0; k + 2 < idx.size(); k += 3) {
      idx[k] = mesh.indices[k];
      idx[k + 1] = mesh.indices[k + 2];
      idx[k + 2] = mesh.indices[k + 1];
    }
    size_t n = mesh.vertices.size();
    tinygltf::Primitive prim;
    prim.mode = TINYGLTF_MODE_TRIANGLES;
    prim.material = mesh.material;
    // The format requires minimum and maximum for POSITION, so they are passed here and not for
    // the other attributes.
    prim.attributes["POSITION"] = w.accessor(pos.data(), n, TINYGLTF_TYPE_VEC3, TINYGLTF_COMPONENT_TYPE_FLOAT, 12,
                                             TINYGLTF_TARGET_ARRAY_BUFFER, {mn.x, mn.y, mn.z}, {mx.x, mx.y, mx.z});
    prim.attributes["NORMAL"] =
        w.accessor(nrm.data(), n, TINYGLTF_TYPE_VEC3, TINYGLTF_COMPONENT_TYPE_FLOAT, 12, TINYGLTF_TARGET_ARRAY_BUFFER);
    prim.attributes["TEXCOORD_0"] =
        w.accessor(uv.data(), n, TINYGLTF_TYPE_VEC2, TINYGLTF_COMPONENT_TYPE_FLOAT, 8, TINYGLTF_TARGET_ARRAY_BUFFER);
    if (mesh.tangents)
      prim.attributes["TANGENT"] = w.accessor(tan.data(), n, TINYGLTF_TYPE_VEC4, TINYGLTF_COMPONENT_TYPE_FLOAT, 16,
                                              TINYGLTF_TARGET_ARRAY_BUFFER);
    // The same condition decides on node.skin below. The two must agree, as a skinned node without
    // joints and weights is refused on loading.
    if (mesh.skinned && !model.bones.empty()) {
      prim.attributes["JOINTS_0"] = w.accessor(jt.data(), n, TINYGLTF_TYPE_VEC4, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                                               4, TINYGLTF_TARGET_ARRAY_BUFFER);
      prim.attributes["WEIGHTS_0"] = w.accessor(wt.data(), n, TINYGLTF_TYPE_VEC4, TINYGLTF_COMPONENT_TYPE_FLOAT, 16,
                                                TINYGLTF_TARGET_ARRAY_BUFFER);
    }
    prim.indices = w.accessor(idx.data(), idx.size(), TINYGLTF_TYPE_SCALAR, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, 4,
                              TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
    tinygltf::Mesh gm;
    gm.name = mesh.name;
    gm.primitives.push_back(prim);
    w.g.meshes.push_back(gm);
    tinygltf::Node node;
    node.name = mesh.name;
    node.mesh = int(w.g.meshes.size() - 1);
    if (mesh.skinned && !model.bones.empty()) node.skin = 0;
    // The index is taken before the node is added. Mesh nodes are scene roots without a transform,
    // because the vertices are already in model space.
    scene.nodes.push_back(int(w.g.nodes.size()));
    w.g.nodes.push_back(node);
  }

  // Clips.
  for (auto& clip : model.clips) {
    tinygltf::Animation a;
    a.name = clip.name;
    for (auto& c : clip.channels) {
      // Leaves out channels whose bone does not exist, which would index past boneNode, and those
      // without keys, for which front() and back() below are not allowed.
      if (c.bone < 0 || size_t(c.bone) >= model.bones.size() || c.times.empty()) continue;
      int want = c.path == ClipChannel::Path::Rotation ? 4 : 3;
      // A copy, because the model is const and the values are mirrored in place. It must hold
      // `want` values for each time.
      std::vector<float> values = c.values;
      for (size_t k = 0; k < c.times.size(); ++k) {
        float* v = &values[k * size_t(want)];
        if (want == 4) {
          Quat q = mirror(Quat{v[0], v[1], v[2], v[3]});
          v[0] = q.x, v[1] = q.y, v[2] = q.z, v[3] = q.w;
        } else if (c.path == ClipChannel::Path::Position) {
          v[0] = -v[0];
        }
      }
      tinygltf::AnimationSampler s;
      // The format requires the range of the key times. The first and last serve as minimum and
      // maximum, which relies on the times being in ascending order.
      s.input = w.accessor(c.times.data(), c.times.size(), TINYGLTF_TYPE_SCALAR, TINYGLTF_COMPONENT_TYPE_FLOAT, 4, 0,
                           {c.times.front()}, {c.times.back()});
      s.output = w.accessor(values.data(), c.times.size(), want == 4 ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3,
                            TINYGLTF_COMPONENT_TYPE_FLOAT, size_t(want) * 4, 0);
      s.interpolation = c.step ? "STEP" : "LINEAR";
      a.samplers.push_back(s);
      tinygltf::AnimationChannel ch;
      // Each channel gets a sampler of its own, so the channel's sampler is the one just added.
      ch.sampler = int(a.samplers.size() - 1);
      ch.target_node = boneNode[size_t(c.bone)];
      ch.target_path = c.path == ClipChannel::Path::Rotation ? "rotation"
                       : c.path == ClipChannel::Path::Position ? "translation"
                                                               : "scale";
      a.channels.push_back(ch);
    }
    w.g.animations.push_back(a);
  }
  w.g.scenes.push_back(scene);
  w.g.defaultScene = 0;

  std::error_code ec;
  // The error code is not looked at: if the folder could not be made, the write below fails and
  // reports it.
  if (fp.has_parent_path()) std::filesystem::create_directories(fp.parent_path(), ec);
  tinygltf::TinyGLTF writer;
  // The flags ask for separate image and buffer files, indented JSON and the text form, not .glb.
  if (!writer.WriteGltfSceneToFile(&w.g, path, false, false, true, false)) {
    error = path + ": could not be written";
    return false;
  }
  return true;
}

}  // namespace eng
