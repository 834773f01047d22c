#include "Wire.h"

#include <gtest/gtest.h>

using namespace kelvsim;

TEST(Wire, placeholder) { SUCCEED(); }
