// Small questions main and the benchmark ask of the game record around each
// tick, and the work handed to the game at the edges of a frame.
#pragma once
#include <cstddef>

#include "game/game_state.h"

// The presenter's shake offsets and flash colour (0xRRGGBB) for this frame.
void game_shake_flash(const game_state* g, i32* dx, i32* dy, u32* flash);
int game_can_pause(const game_state* g);
int game_wants_boost(const game_state* g);
// The code for the rumble worker: 0 stop, -1 nothing new, else the effect
// 1..4, plus 16 for the soft pulses of the LIGHT level.
int game_rumble_effect(const game_state* g);
// The same from a given rumble level (0 OFF, 1 LIGHT, 2 NORMAL) and the
// strongest effect requested this tick.
int game_rumble_code(const game_state* g, int level, int effect);
int game_outside_run(const game_state* g);

// out: particles, fx waves, rings, live enemies, of those on screen,
// projectiles, motes (the overflow pile counts as one). Returns out[5].
u32 game_live_counts(const game_state* g, u32 out[7]);
void game_format_live_counts(const game_state* g, char* buf, size_t size);
void game_format_drop_stats(const game_state* g, char* buf, size_t size);
void game_print_save_summary(const game_state* g, const char* data_dir);

// After the frame's present: the pending file requests.
void game_flush_requests(game_state* g);
// At exit: settings saves, the run's last checkpoint or replay record, and
// every pending request carried out.
void game_shutdown(game_state* g);
// The io_req bits game_shutdown asks for (a live run's checkpoint, the
// replay record of a dying run, the meta save), without carrying them out.
void game_shutdown_requests(game_state* g);
