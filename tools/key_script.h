// Button scripts for kv_play: which buttons a scripted run holds on which
// frame. Frames count from 1; frame F is the F-th game_step.
//
// A script is comma-separated entries FRAME:KEYS[/HOLD]. KEYS is a '+'-joined
// list of UP DOWN LEFT RIGHT A B X Y L1 R1 L2 R2 SELECT START. The keys are
// pressed at FRAME and held down for HOLD frames (default 1): pressed only in
// the first of them, down in all of them. Entries may overlap; their keys add.
#pragma once
#include <cstddef>
#include <cstdint>

enum { KEY_SCRIPT_MAX = 512, KEY_SCRIPT_NUMBER_MAX = 100000000 };

struct key_script_entry {
  uint32_t frame;  // first frame, 1..frames
  uint32_t hold;   // frames held, at least 1, ending on or before the last frame
  uint16_t keys;   // KEY_BIT_* mask
};

struct key_script {
  uint32_t n;
  key_script_entry entry[KEY_SCRIPT_MAX];
};

// Parses text for a run of frames frames. Returns 0, or -1 with a message
// naming the bad entry in err. An empty text is a script without keys.
int key_script_parse(const char* text, uint32_t frames, key_script* out, char* err, size_t err_size);

// The key word (down | pressed << 16) the script gives frame.
uint32_t key_script_word(const key_script* s, uint32_t frame);

// A decimal number of len digits, 0..KEY_SCRIPT_NUMBER_MAX, nothing else.
// Returns 0, or -1 when it is not one.
int key_script_number(const char* text, size_t len, uint32_t* out);
