#pragma once
// A light on its object: directional (along the object's forward), point or
// spot. The component's enabled flag switches it on and off.
#include "platform/math/Color4.h"
#include "platform/render/EnumNames.h"
#include "platform/scene/SceneComponent.h"

namespace eng {

enum class LightType { Directional, Point, Spot };
inline constexpr std::array<std::string_view, 3> kLightTypeNames = {"directional", "point", "spot"};
template <>
struct ValueTraits<LightType> : EnumByName<LightType, kLightTypeNames> {};

// How the renderer lights with it: chosen by importance (auto), always per
// pixel, or always per vertex.
enum class LightRenderMode { Auto, ForcePixel, ForceVertex };
inline constexpr std::array<std::string_view, 3> kLightRenderModeNames = {"auto", "forcePixel", "forceVertex"};
template <>
struct ValueTraits<LightRenderMode> : EnumByName<LightRenderMode, kLightRenderModeNames> {};

enum class LightShadows { None, Hard, Soft };
inline constexpr std::array<std::string_view, 3> kLightShadowsNames = {"none", "hard", "soft"};
template <>
struct ValueTraits<LightShadows> : EnumByName<LightShadows, kLightShadowsNames> {};

class Light : public SceneComponent {
 public:
  LightType type = LightType::Point;
  Color4 color = Color4::white();
  float intensity = 1;   // [>= 0]
  float range = 10;      // point and spot reach [m, > 0]
  float spotAngle = 30;  // spot cone, full angle [deg, 1..179]
  LightRenderMode renderMode = LightRenderMode::Auto;
  LightShadows shadows = LightShadows::None;
  float shadowStrength = 1;  // [0..1]

  // Lights the scene now: enabled, active and with some intensity.
  bool isLit() const { return isActiveAndEnabled() && intensity > 0; }
};

}  // namespace eng
