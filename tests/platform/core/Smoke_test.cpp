/*
 * Checks that a scene fixture can be built and stepped once.
 */
#include <gtest/gtest.h>

#include "SceneFixture.h"

TEST(Smoke, Builds) { eng::test::SceneFixture f; f.step(); }
