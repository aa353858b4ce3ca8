/*
 * Writes the main camera's state to a text file, one line for each frame. The run calls open once,
 * which repeats check before it creates the file, and then frame after each runtime step. file_
 * doubles as the on/off switch: it stays null when the option is absent or opening fails, and
 * frame then returns at once. The destructor closes the file.
 */
#include "CameraTrace.h"

#include <filesystem>

#include "platform/camera/VirtualCamera.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"

namespace fs = std::filesystem;

namespace app {

CameraTrace::~CameraTrace() {
  if (file_) std::fclose(file_);
}

bool CameraTrace::check(const Options& options, std::string& error) {
  const std::string* path = options.find("camera-trace");
  if (!path) return true;
  fs::path p(*path);
  // The error_code overloads make a failed lookup read as "not a folder" instead of throwing.
  std::error_code ec;
  fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  if (!fs::is_directory(dir, ec)) {
    error = "--camera-trace: the folder \"" + dir.string() + "\" does not exist";
    return false;
  }
  if (fs::is_directory(p, ec)) {
    error = "--camera-trace: \"" + *path + "\" is a folder, not a file";
    return false;
  }
  return true;
}

bool CameraTrace::open(const Options& options, std::string& error) {
  const std::string* path = options.find("camera-trace");
  if (!path) return true;
  if (!check(options, error)) return false;
  file_ = std::fopen(path->c_str(), "w");
  if (!file_) {
    error = "--camera-trace: cannot write \"" + *path + "\"";
    return false;
  }
  // setvbuf has to come before the first write to the stream, so it precedes the header line.
  std::setvbuf(file_, nullptr, _IOLBF, 1 << 12);
  std::fputs("# frame time dt x y z qx qy qz qw fov blend live\n", file_);
  return true;
}

void CameraTrace::frame(eng::Runtime& rt) {
  if (!file_) return;
  // Counted before the camera lookup, so frames without a camera use up a number too and the
  // sequence has no gaps.
  long long n = frames_++;
  eng::Camera* cam = eng::Camera::main(rt);
  if (!cam) {
    // This row has four fields, with "none" where the position would start, so a reader must
    // accept the shorter form.
    std::fprintf(file_, "%lld %.6f %.6f none\n", n, rt.time().unscaledTime(), double(rt.time().deltaTime()));
    return;
  }
  eng::Vec3 p = cam->object().position();
  eng::Quat q = cam->object().rotation();
  // One sign for a rotation, so a reader comparing lines sees no flip.
  if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
  std::string blend = "-", live;
  if (auto* brain = cam->object().getComponent<eng::CameraBrain>()) {
    if (brain->blending()) {
      const eng::CameraBlend& b = brain->currentBlend();
      char text[96];
      std::snprintf(text, sizeof text, "%s:%.4f/%.4f", std::string(eng::kCameraBlendStyleNames[size_t(b.style)]).c_str(),
                    double(brain->blendTime()), double(b.duration));
      blend = text;
    }
    // Sits outside the blending test, so the live camera is named between blends as well.
    if (auto* v = brain->liveCamera()) live = v->object().name();
  }
  std::fprintf(file_, "%lld %.6f %.6f %.4f %.4f %.4f %.6f %.6f %.6f %.6f %.2f %s \"%s\"\n", n,
               rt.time().unscaledTime(), double(rt.time().deltaTime()), double(p.x), double(p.y), double(p.z),
               double(q.x), double(q.y), double(q.z), double(q.w), double(cam->fieldOfView), blend.c_str(),
               live.c_str());
}

}  // namespace app
