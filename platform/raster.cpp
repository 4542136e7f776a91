#include "platform/raster.h"

u32* raster_target = nullptr;
u32 raster_ops = 0;
int raster_vector_path = 1;

void raster_set_target(u32* pixels) { raster_target = pixels; }
u32* raster_get_target() { return raster_target; }
