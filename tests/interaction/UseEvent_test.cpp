/*
 * Sends the use message to a tagged console twice, expecting two events and two log lines naming
 * the user, then sets once and expects a third message to fire nothing, because the earlier uses
 * already count.
 */
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "interaction/UseEvent.h"

using namespace eng;

TEST(UseEvent, LogsAndFiresOnEachUseOrOnlyTheFirst) {
  test::SceneFixture f;
  SceneObject* user = f.create("Player");
  SceneObject* console = f.create("Console");
  console->setTag("Usable");
  auto* u = console->addComponent<game::UseEvent>();
  u->message = "Console: lights on";
  int fired = 0;
  u->onUsed.addListener([&] { ++fired; });
  console->sendMessageUpwards("PickUpItem", Value::fromObject(user));
  console->sendMessageUpwards("PickUpItem", Value::fromObject(user));
  EXPECT_EQ(fired, 2);
  EXPECT_EQ(f.log().count("Console: lights on (used by \"Player\")"), 2);
  u->once = true;
  console->sendMessageUpwards("PickUpItem", Value::fromObject(user));
  EXPECT_EQ(fired, 2);
}
