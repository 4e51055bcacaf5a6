/*
 * Compiles the generator's header alongside GoogleTest, with one test that always passes.
 */
#include "mt19937ar.h"
#include <gtest/gtest.h>
TEST(Mt, Placeholder) { EXPECT_EQ(1, 1); }
