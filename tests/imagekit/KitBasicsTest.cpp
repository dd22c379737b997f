#include "imagekit/ImageKit.h"
#include <gtest/gtest.h>
TEST(Kit, Names) { EXPECT_STREQ(ErrorCodeName(1), "GFL_ERROR_FILE_OPEN"); }
