/*
 * Expects the compiled API base address to name a local service.
 */
#include "VantikoConfig.h"
#include <gtest/gtest.h>
TEST(Config, DefaultsPointAtTheLocalService) { EXPECT_STREQ(VantikoConfig::kApiBaseUrl, "http://127.0.0.1:18080/"); }
