#pragma once
// What the device-tier components share: the canvas that shows their short
// memory report ("2999mb, graphic SD") and the text that holds it, and the
// quality and DPI changes they make, logged with the component's context
// when a designer's value is out of range.
#include <string>
#include <string_view>

#include "platform/scene/Reflection.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"

namespace game {

class DeviceReport : public eng::SceneComponent {
 public:
  eng::Ref<eng::SceneObject> CanvasObject;  // holds the report: hidden at start, shown when reported; may be empty
  eng::Ref<eng::Text> restext;              // receives the report; may be empty

  // The fields above, for the registration of each component.
  template <class T>
  static void describeReport(eng::TypeBuilder<T>& t) {
    t.field("CanvasObject", static_cast<eng::Ref<eng::SceneObject> T::*>(&T::CanvasObject),
            "object holding the report; hidden at start, shown when reported")
        .field("restext", static_cast<eng::Ref<eng::Text> T::*>(&T::restext), "text receiving the report");
  }

 protected:
  // Total device memory [MB].
  int memoryMB();
  int shaderLevel();
  void showCanvas(bool shown);
  // restext = the memory followed directly by `text` ("2999mb, graphic SD").
  void report(std::string_view text);
  // Logged with this component's context and skipped when out of range.
  bool setQualityLevel(int level, const char* field);
  void setFixedDpiFactor(float factor, const char* field);
};

}  // namespace game
