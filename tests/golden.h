// Golden frames: a drawn 640x480 frame compared pixel for pixel (the top byte
// of each pixel ignored) with the reviewed tests/golden/<name>.png. On a
// mismatch the actual frame and a diff (mismatching pixels red over the
// dimmed frame) are written to <build>/golden_out/ and named in the failure.
// Goldens are written only when KV_UPDATE_GOLDEN=1 is set in the
// environment, never in CI; every new or changed golden is looked at before
// it is committed.
#pragma once
#include <gtest/gtest.h>

#include "platform/base_types.h"

::testing::AssertionResult golden_match(const char* name, const u32* pixels);
