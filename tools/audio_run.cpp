/*
 * Drives the game one tick at a time and, after every tick, renders one sound block, passes it
 * through the speaker tuning, appends it to the WAV file and folds it into the measurements. The
 * WAV header is first written with zero sizes and rewritten with the real sizes once the total
 * frame count is known, so the file is complete only after audio_run returns. The game state is
 * the shared game_record, initialised again on each call, and the final sound counters are copied
 * from the shared audio_record.
 */
#include "tools/audio_run.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/audio_director.h"
#include "audio/piano_samples.h"
#include "audio/speaker_tuning.h"
#include "game/game_flow.h"
#include "game/game_state.h"
#include "game/game_step.h"
#include "platform/frame_types.h"

// A tick renders AUDIO_BLOCK_FRAMES frames; 60 ticks make a second, and 3600 make a minute.
enum : uint32_t { WAV_HEADER = 44, TICKS_PER_SECOND = 60, TICKS_PER_MINUTE = 3600 };

// Writes the low `bytes` bytes least significant first, whatever the host byte order.
static void put_le(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; i++) p[i] = (uint8_t)(v >> (8 * i));
}

// Four data bytes per frame (two 16-bit channels). The RIFF size counts everything after its own
// first 8 bytes: the 36 remaining header bytes plus the data. Example: 480000 frames give 1920000
// data bytes and a RIFF size of 1920036.
void wav_header(uint8_t out[44], uint32_t frames) {
  uint32_t data = frames * 4;
  std::memcpy(out, "RIFF", 4);
  put_le(out + 4, 36 + data, 4);
  std::memcpy(out + 8, "WAVEfmt ", 8);
  put_le(out + 16, 16, 4);
  put_le(out + 20, 1, 2);  // PCM
  put_le(out + 22, 2, 2);  // stereo
  put_le(out + 24, AUDIO_RATE, 4);
  put_le(out + 28, AUDIO_RATE * 4, 4);
  put_le(out + 32, 4, 2);
  put_le(out + 34, 16, 2);
  std::memcpy(out + 36, "data", 4);
  put_le(out + 40, data, 4);
}

int audio_run(const audio_run_setup* s, audio_run_result* r) {
  // Static storage kept across calls; the tuning is initialised again on each call, so its state
  // starts fresh for every run.
  static speaker_tuning_state tuning;
  static audio_block block;
  std::memset(r, 0, sizeof *r);
  game_state* g = &game_record;
  // Flag 2: nothing is loaded or saved, so a script always sounds the same.
  game_init(g, s->data_dir, START_NO_SAVE | (s->all_nights ? START_ALL_NIGHTS : 0u));
  if (s->god) g->god = 1;
  piano_samples_build();
  speaker_tuning_init(&tuning, AUDIO_RATE, 0);

  int result = 0;
  FILE* f = nullptr;
  if (s->wav_path) {
    f = std::fopen(s->wav_path, "wb");
    uint8_t header[WAV_HEADER];
    wav_header(header, 0);
    // An open or header failure does not stop the run: it continues measuring only, with result 1.
    if (!f || std::fwrite(header, 1, sizeof header, f) != sizeof header) {
      std::fprintf(stderr, "kv_audio: cannot write %s\n", s->wav_path);
      if (f) std::fclose(f);
      f = nullptr;
      result = 1;
    }
  }

  double squares[2] = {0.0, 0.0}, minute_squares = 0.0;
  uint64_t minute_frames = 0;
  int second_silent = 1;
  for (uint32_t frame = 1; frame <= s->frames; frame++) {
    frame_info info = {s->seed, 0};
    // Ticks are numbered from 1, like the script's frames; without a script no button is down.
    game_step(g, &info, s->keys ? key_script_word(s->keys, frame) : 0);
    audio_render_block(g, block.pcm);
    // The preset is chosen per block, so with speaker -1 a change of the audio setting during the
    // run applies from the next block on.
    uint32_t preset = s->speaker >= 0 ? (uint32_t)s->speaker : (uint32_t)audio_speaker_preset();
    speaker_tuning_block(&tuning, block.pcm, AUDIO_BLOCK_FRAMES, preset);

    // Samples alternate left and right, so i & 1 picks the channel.
    for (uint32_t i = 0; i < AUDIO_BLOCK_FRAMES * AUDIO_CHANNELS; i++) {
      int32_t v = block.pcm[i];
      uint32_t mag = (uint32_t)(v < 0 ? -v : v);
      if (mag > r->peak[i & 1]) r->peak[i & 1] = mag;
      squares[i & 1] += (double)v * (double)v;
      minute_squares += (double)v * (double)v;
      // full_scale counts samples, while clipped_frames below counts frames: a frame with both
      // channels at a limit adds 2 there and 1 here.
      if (v == 32767 || v == -32768) r->full_scale++;
      if (v != 0) second_silent = 0;
    }
    for (uint32_t i = 0; i < AUDIO_BLOCK_FRAMES; i++) {
      int32_t l = block.pcm[2 * i], rr = block.pcm[2 * i + 1];
      if (l == 32767 || l == -32768 || rr == 32767 || rr == -32768) r->clipped_frames++;
    }
    minute_frames += AUDIO_BLOCK_FRAMES;
    // Only whole 60-tick seconds are judged, so a trailing partial second never counts as silent.
    if (frame % TICKS_PER_SECOND == 0) {
      r->silent_seconds += (uint32_t)second_silent;
      second_silent = 1;
    }
    // A minute closes every 3600 ticks or on the last tick, so a partial last minute gets its own
    // value. A last tick on a minute boundary still closes the minute only once.
    if (frame % TICKS_PER_MINUTE == 0 || frame == s->frames) {
      // Divided by the samples of both channels (frames x 2), then by 32768 to give a fraction of
      // full scale.
      r->minute_rms[r->minutes++] = std::sqrt(minute_squares / (double)(minute_frames * 2)) / 32768.0;
      minute_squares = 0.0;
      minute_frames = 0;
    }
    r->frames += AUDIO_BLOCK_FRAMES;
    // After a write error the file is closed and dropped, but the measurements continue to the
    // end.
    if (f && std::fwrite(block.pcm, sizeof block.pcm, 1, f) != 1) {
      std::fprintf(stderr, "kv_audio: cannot write %s\n", s->wav_path);
      std::fclose(f);
      f = nullptr;
      result = 1;
    }
  }
  if (f) {
    uint8_t header[WAV_HEADER];
    wav_header(header, (uint32_t)r->frames);
    // Goes back to the start and replaces the zero-size header with the real frame count.
    if (std::fseek(f, 0, SEEK_SET) != 0 || std::fwrite(header, 1, sizeof header, f) != sizeof header) result = 1;
    if (std::fclose(f) != 0) result = 1;
    if (result) std::fprintf(stderr, "kv_audio: cannot finish %s\n", s->wav_path);
  }

  // Each channel has one sample per frame, so its mean square is over r->frames; with no frames
  // the value stays 0.
  for (int c = 0; c < 2; c++) r->rms[c] = r->frames ? std::sqrt(squares[c] / (double)r->frames) / 32768.0 : 0.0;
  r->mix_clipped = audio_record.mix_clipped;
  r->stingers = audio_record.stinger_started;
  r->last_stinger = audio_record.stinger_last;
  for (int k = 0; k < 4; k++) r->feedback[k] = audio_record.feedback_count[k];
  r->feedback_dropped = audio_record.feedback_dropped;
  return result;
}
