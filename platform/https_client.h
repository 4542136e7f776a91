// A small asynchronous HTTPS GET client over libcurl. The caller creates a
// request, starts one download of a URL into memory on a worker thread of the
// request's own, polls the result from its own thread (once a frame, say),
// may cancel it, and destroys the request. Only https is spoken, also on
// redirects, with peer and host verification against a CA file and TLS 1.2
// or later. Nothing in the game starts a transfer.
#pragma once
#include <atomic>
#include <cstddef>
#include <pthread.h>

#include "platform/base_types.h"

enum {
  HTTPS_IDLE = 0,
  HTTPS_RUNNING = 1,
  HTTPS_DONE = 2,
  HTTPS_FAILED = 3,
  HTTPS_CANCELLED = 4,
  HTTPS_UNAVAILABLE = 5,  // https_result without a request
};

enum : u32 {
  HTTPS_URL_MAX = 8192,           // longest URL, in characters
  HTTPS_MAX_BYTES = 16777216u,    // largest byte limit of a body
  HTTPS_BODY_FIRST_CAP = 4096,    // first capacity when the body grows
};
enum { HTTPS_ERROR_SIZE = 256 };  // the library's error buffer size

// The CA file used when none is given, in the game's directory.
#define HTTPS_DEFAULT_CA_FILE "cacert.pem"

struct https_body {
  char* data;  // owned, always NUL-terminated
  u32 length;
  u32 capacity;
  u32 limit;
};

struct https_request {
  pthread_mutex_t lock;
  pthread_t worker;
  int joinable;               // a worker was started and not yet joined
  std::atomic<u8> cancel;     // read by the library's callbacks
  int state;                  // HTTPS_IDLE .. HTTPS_CANCELLED
  char* ca_file;              // owned, resolved against the game directory
  char* url;                  // owned
  int connect_ms;
  int total_ms;
  long http_code;
  https_body body;
  int too_large;
  int alloc_failed;
  char error[HTTPS_ERROR_SIZE];
};
static_assert(std::atomic<u8>::is_always_lock_free, "the cancel flag is a plain atomic byte");

// What https_result hands out; the pointers stay valid until the next
// https_start or https_destroy of the request.
struct https_result_info {
  const char* body;
  u32 length;
  long http_code;
  const char* error;
};

// ca_file NULL: "cacert.pem". A name that is not absolute is taken inside
// the game's directory. NULL when the library cannot be set up or lacks TLS
// or asynchronous name resolution.
https_request* https_create(const char* ca_file);
// 0 when the worker was started; -1 for an invalid argument, a transfer
// still running, or no memory or thread (the previous result stays).
int https_start(https_request* req, const char* url, int connect_ms, int total_ms, u32 max_bytes);
// The state; the record as that state allows (a NULL request: "HTTPS client
// unavailable" and HTTPS_UNAVAILABLE).
int https_result(https_request* req, https_result_info* out);
// Aborts a running transfer at the library's next callback; else nothing.
void https_cancel(https_request* req);
// Cancels and joins a running transfer, then frees everything. NULL: nothing.
void https_destroy(https_request* req);

// Pieces open to tests.
void https_global_init();
void* https_perform(void* req);
size_t https_write_cb(char* data, size_t size, size_t count, void* req);
int https_progress_cb(void* req, i64 dl_total, i64 dl_now, i64 ul_total, i64 ul_now);
// A malloc'd copy of name (NULL: the default name) taken inside dir unless
// it is absolute; NULL when memory runs out.
char* https_resolve_ca_file(const char* name, const char* dir);

// The calls the client makes to the system for memory and threads; tests
// replace them to make either fail.
struct https_seam {
  void* (*realloc)(void* p, size_t n);
  int (*thread_create)(pthread_t* thread, void* (*fn)(void*), void* arg);
};
extern https_seam https_os;
void https_seam_reset();
