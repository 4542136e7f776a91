// Runs a program as a child process the way the game runs its audio helper:
// input on standard input (written in timed chunks), standard error and
// descriptor 3 captured, a clean environment plus the test's variables.
#pragma once
#include <string>
#include <vector>

#include "audio_helper/status_record.h"

struct input_chunk {
  int pause_ms;       // waited before the bytes are written
  std::string bytes;
};

struct program_request {
  std::string program;
  std::vector<std::string> args;  // after argv[0]
  std::vector<std::string> env;   // "NAME=value", added to the test's own environment
  std::vector<input_chunk> input;
  bool status_fd = true;          // descriptor 3 is a pipe read by the test
  bool close_input = true;        // standard input ends after the chunks
  int signal_after_input = 0;     // sent once the chunks are written
  // Waits for this many status records before the first chunk (1: the
  // program has set up), and before the signal.
  size_t records_before_input = 0;
  size_t records_before_signal = 0;
};

struct program_outcome {
  int exit_status = -1;  // -1 when it ended by a signal
  int signal = 0;
  std::string err;
  std::vector<status_record> records;
  size_t stray_status_bytes = 0;  // status bytes that do not make a whole record
  bool hung = false;              // killed after 30 s
};

program_outcome run_program(const program_request& req);

// The test environment with every variable that steers the helper, the
// stand-in libraries or the fake helper removed, then extra added.
std::vector<std::string> clean_environment(const std::vector<std::string>& extra);

// Lines of text that contain needle, in order.
std::vector<std::string> lines_with(const std::string& text, const std::string& needle);
