#include "progress/progress_standins_issue9.h"

// Nights cleared: the NEW GAME + word alone, or the plain clears merged with
// the achievements that stand for the first three nights.
u32 nights_cleared_mask(const meta_progress* meta) {
  u32 m;
  if (meta->meta_ng_plus > 0) {
    m = meta->ng_cleared & 31u;
  } else {
    m = meta->ng_cleared | (meta->standard_clears & 0x18u);
    if (meta->ach & (1u << 4)) m |= 1u;
    if (meta->ach & (1u << 24)) m |= 2u;
    if (meta->ach & (1u << 26)) m |= 4u;
  }
  return m & 31u;
}
