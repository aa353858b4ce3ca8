/*
 * Keeps URL requests and the quit request as plain state on an object held by the runtime, which
 * is created and installed the first time it is looked up.
 */
#include "platform/device/Application.h"

#include <memory>

#include "platform/core/Log.h"
#include "platform/scene/Runtime.h"

namespace eng {

void Application::openURL(const std::string& url) {
  openedUrls.push_back(url);
  log::info("Opening the URL \"{}\"", url);
}

void Application::quit() {
  if (!quitRequested) log::info("Quitting the application");
  quitRequested = true;
}

Application& Application::of(Runtime& runtime) {
  if (auto* a = runtime.service<Application>()) return *a;
  auto a = std::make_shared<Application>();
  runtime.setService(a);
  return *a;
}

}  // namespace eng
