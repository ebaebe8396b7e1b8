// Kept only so that batch_test.cpp and dif_output_test.cpp, which others are
// changing now, build as they are: the converter's test support is
// converter/testing/test_support.h.
#pragma once

#include "converter/testing/test_support.h"
