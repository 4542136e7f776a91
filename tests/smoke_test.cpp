/*
 * Checks that the raster hands back the same pixel buffer it was given as target.
 */
#include <gtest/gtest.h>
#include "platform/raster.h"
TEST(raster_core, target_round_trip) {
  static u32 px[RASTER_W * RASTER_H];
  raster_set_target(px);
  EXPECT_EQ(raster_get_target(), px);
}
