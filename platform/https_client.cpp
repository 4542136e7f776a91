/*
 * Runs one HTTPS GET at a time per request on a worker thread and publishes the outcome under the
 * request's mutex. https_create sets up libcurl once per process and resolves the CA file.
 * https_start validates its arguments, swaps in a fresh url and body, and launches https_perform.
 * That worker configures libcurl, streams data into the body through https_write_cb, and records
 * state, code and error text. The caller polls https_result and may set the atomic cancel flag,
 * which both callbacks check. A worker is joined before the next start or on destroy.
 */
#include "platform/https_client.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include <curl/curl.h>

#include "platform/game_dir.h"

// The progress callback is declared with i64 in place of curl_off_t, so the two must be the same
// type.
static_assert(std::is_same<curl_off_t, i64>::value, "the progress callback takes curl_off_t");
// libcurl writes up to CURL_ERROR_SIZE bytes into the buffer given as CURLOPT_ERRORBUFFER, so
// req->error must be exactly that size.
static_assert(HTTPS_ERROR_SIZE == CURL_ERROR_SIZE, "the error text is the library's error buffer");

static void* system_realloc(void* p, size_t n) { return std::realloc(p, n); }

static int system_thread_create(pthread_t* thread, void* (*fn)(void*), void* arg) {
  return pthread_create(thread, nullptr, fn, arg);
}

https_seam https_os = {system_realloc, system_thread_create};

void https_seam_reset() { https_os = {system_realloc, system_thread_create}; }

static pthread_once_t https_once = PTHREAD_ONCE_INIT;
static int https_available;

// Runs once through pthread_once. If set-up fails or a feature is missing, https_available stays 0
// and every https_create returns NULL.
void https_global_init() {
  if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) return;
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  // Asynchronous name resolution lets the millisecond timeouts also bound DNS lookups while
  // CURLOPT_NOSIGNAL keeps libcurl from using signals.
  const int needed = CURL_VERSION_SSL | CURL_VERSION_ASYNCHDNS;
  if (info && (info->features & needed) == needed) https_available = 1;
}

static char* copy_text(const char* text) {
  size_t n = std::strlen(text) + 1;
  // realloc with a null pointer acts as malloc, and going through https_os lets tests make it
  // fail.
  char* copy = (char*)https_os.realloc(nullptr, n);
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

// For example, dir "/opt/game" and the default name give "/opt/game/cacert.pem": 9 + 1 + 10 + 1 =
// 21 bytes including the NUL.
char* https_resolve_ca_file(const char* name, const char* dir) {
  if (!name) name = HTTPS_DEFAULT_CA_FILE;
  if (name[0] == '/') return copy_text(name);
  size_t dir_len = std::strlen(dir), name_len = std::strlen(name);
  char* path = (char*)https_os.realloc(nullptr, dir_len + 1 + name_len + 1);
  if (!path) return nullptr;
  std::memcpy(path, dir, dir_len);
  path[dir_len] = '/';
  std::memcpy(path + dir_len + 1, name, name_len + 1);
  return path;
}

https_request* https_create(const char* ca_file) {
  pthread_once(&https_once, https_global_init);
  if (!https_available) return nullptr;
  https_request* req = (https_request*)https_os.realloc(nullptr, sizeof(https_request));
  if (!req) return nullptr;
  // Zeroing leaves url, body data and ca_file NULL, joinable 0 and the cancel flag clear, so
  // https_destroy can free a request that never started.
  std::memset((void*)req, 0, sizeof *req);
  if (pthread_mutex_init(&req->lock, nullptr) != 0) {
    std::free(req);
    return nullptr;
  }
  // The game may be started from any directory; its files sit beside it.
  char dir[GAME_DIR_MAX];
  game_dir_find(dir, sizeof dir);
  req->ca_file = https_resolve_ca_file(ca_file, dir);
  if (!req->ca_file) {
    pthread_mutex_destroy(&req->lock);
    std::free(req);
    return nullptr;
  }
  req->state = HTTPS_IDLE;
  return req;
}

// ---------------------------------------------------------------------------
// Worker

size_t https_write_cb(char* data, size_t size, size_t count, void* arg) {
  https_request* req = (https_request*)arg;
  // Returning anything other than the byte count makes libcurl abort the transfer with a write
  // error.
  if (req->cancel.load()) return 0;
  https_body* b = &req->body;
  u64 n = (u64)size * (u64)count;
  // The product is formed in 64 bits and checked by division. Lengths above 32 bits or past the
  // byte limit set too_large, so https_perform reports the limit rather than the library's write
  // error.
  if ((count != 0 && n / count != size) || n > 0xFFFFFFFFull || b->length + n > b->limit) {
    req->too_large = 1;
    return 0;
  }
  u64 need = b->length + n + 1;
  if (need > b->capacity) {
    // Capacity doubles from 4096 and is capped at limit + 1, which still fits the NUL because
    // length + n never exceeds limit. Writing 5000 bytes into an empty body with limit 10000 grows
    // it to 8192; with limit 6000 it grows to 6001.
    u64 cap = HTTPS_BODY_FIRST_CAP;
    while (cap < need) cap *= 2;
    if (cap > (u64)b->limit + 1) cap = (u64)b->limit + 1;
    char* grown = (char*)https_os.realloc(b->data, (size_t)cap);
    if (!grown) {
      req->alloc_failed = 1;
      return 0;
    }
    b->data = grown;
    b->capacity = (u32)cap;
  }
  std::memcpy(b->data + b->length, data, (size_t)n);
  b->length += (u32)n;
  b->data[b->length] = 0;
  return (size_t)n;
}

int https_progress_cb(void* arg, i64, i64, i64, i64) {
  https_request* req = (https_request*)arg;
  // A nonzero return aborts the transfer, so a cancel takes effect at the next progress report
  // even when no data arrives.
  return req->cancel.load();
}

// The options in their order; the first that fails ends the set-up.
static CURLcode https_set_options(CURL* curl, https_request* req) {
  CURLcode rc;
#define HTTPS_OPT(opt, value) \
  if ((rc = curl_easy_setopt(curl, opt, value)) != CURLE_OK) return rc
  // The error buffer is set first, so a failure in a later option or in the transfer leaves its
  // text in req->error.
  HTTPS_OPT(CURLOPT_ERRORBUFFER, req->error);
  HTTPS_OPT(CURLOPT_URL, req->url);
  HTTPS_OPT(CURLOPT_PROTOCOLS_STR, "https");
  HTTPS_OPT(CURLOPT_REDIR_PROTOCOLS_STR, "https");
  HTTPS_OPT(CURLOPT_FOLLOWLOCATION, 1L);
  HTTPS_OPT(CURLOPT_MAXREDIRS, 5L);
  HTTPS_OPT(CURLOPT_SSL_VERIFYPEER, 1L);
  HTTPS_OPT(CURLOPT_SSL_VERIFYHOST, 2L);
  HTTPS_OPT(CURLOPT_SSLVERSION, (long)CURL_SSLVERSION_TLSv1_2);
  if (req->ca_file) {
    HTTPS_OPT(CURLOPT_CAINFO, req->ca_file);
    // Clearing CAPATH makes the CA file the only source of trusted certificates.
    HTTPS_OPT(CURLOPT_CAPATH, (char*)nullptr);
  }
  HTTPS_OPT(CURLOPT_CONNECTTIMEOUT_MS, (long)req->connect_ms);
  HTTPS_OPT(CURLOPT_TIMEOUT_MS, (long)req->total_ms);
  HTTPS_OPT(CURLOPT_NOSIGNAL, 1L);
  HTTPS_OPT(CURLOPT_WRITEFUNCTION, https_write_cb);
  HTTPS_OPT(CURLOPT_WRITEDATA, (void*)req);
  // Progress reporting must be switched on for the xferinfo callback, and with it the cancel
  // check, to run.
  HTTPS_OPT(CURLOPT_NOPROGRESS, 0L);
  HTTPS_OPT(CURLOPT_XFERINFOFUNCTION, https_progress_cb);
  HTTPS_OPT(CURLOPT_XFERINFODATA, (void*)req);
  HTTPS_OPT(CURLOPT_USERAGENT, "KolvarineEngine/1");
#undef HTTPS_OPT
  return CURLE_OK;
}

static void set_error(https_request* req, const char* text) {
  std::snprintf(req->error, sizeof req->error, "%s", text);
}

void* https_perform(void* arg) {
  https_request* req = (https_request*)arg;
  // The libcurl handle lives only on this worker and is cleaned up before the result is published.
  CURL* curl = curl_easy_init();
  if (!curl) {
    pthread_mutex_lock(&req->lock);
    if (req->cancel.load()) {
      set_error(req, "HTTPS request cancelled");
      req->state = HTTPS_CANCELLED;
    } else {
      set_error(req, "HTTPS initialization failed");
      req->state = HTTPS_FAILED;
    }
    pthread_mutex_unlock(&req->lock);
    return nullptr;
  }
  CURLcode rc = https_set_options(curl, req);
  if (rc == CURLE_OK) rc = curl_easy_perform(curl);
  long code = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
  curl_easy_cleanup(curl);

  pthread_mutex_lock(&req->lock);
  req->http_code = code;
  // Cancel is checked first, so a cancelled transfer reports cancelled whatever error libcurl
  // ended with.
  if (req->cancel.load()) {
    set_error(req, "HTTPS request cancelled");
    req->state = HTTPS_CANCELLED;
  } else if (rc == CURLE_OK) {
    req->error[0] = 0;
    req->state = HTTPS_DONE;
  } else {
    // The callbacks' own reasons take precedence over the library text, and curl_easy_strerror is
    // used only when the buffer stayed empty.
    if (req->too_large) set_error(req, "HTTPS response exceeds byte limit");
    else if (req->alloc_failed) set_error(req, "HTTPS response allocation failed");
    else if (req->error[0] == 0) set_error(req, curl_easy_strerror(rc));
    req->state = HTTPS_FAILED;
  }
  pthread_mutex_unlock(&req->lock);
  return nullptr;
}

// ---------------------------------------------------------------------------
// Caller side

// The previous result, put back when a new worker cannot be started.
struct https_saved {
  char* url;
  https_body body;
  long http_code;
  int state;
  char error[HTTPS_ERROR_SIZE];
};

int https_start(https_request* req, const char* url, int connect_ms, int total_ms, u32 max_bytes) {
  static const char scheme[] = "https://";
  const size_t scheme_len = sizeof scheme - 1;
  if (!req || !url) return -1;
  size_t url_len = strnlen(url, HTTPS_URL_MAX + 1);
  if (url_len > HTTPS_URL_MAX || url_len <= scheme_len || std::strncmp(url, scheme, scheme_len) != 0)
    return -1;
  if (connect_ms <= 0 || connect_ms > total_ms) return -1;
  if (max_bytes < 1 || max_bytes > HTTPS_MAX_BYTES) return -1;

  pthread_mutex_lock(&req->lock);
  // state is read under the lock because the worker writes it.
  int running = req->state == HTTPS_RUNNING;
  pthread_mutex_unlock(&req->lock);
  if (running) return -1;

  // Only this thread starts workers and the last one has finished, so the
  // fields below are ours until the new worker runs.
  char* new_url = copy_text(url);
  // A one-byte body holding just the NUL keeps the body terminated, with length 0 and capacity 1,
  // before any data is written.
  char* new_data = (char*)https_os.realloc(nullptr, 1);
  if (!new_url || !new_data) {
    std::free(new_url);
    std::free(new_data);
    return -1;
  }
  new_data[0] = 0;
  // The previous worker has already published its state, so this join only reaps the thread before
  // req->worker is reused.
  if (req->joinable) {
    pthread_join(req->worker, nullptr);
    req->joinable = 0;
  }

  https_saved old;
  pthread_mutex_lock(&req->lock);
  old.url = req->url;
  old.body = req->body;
  old.http_code = req->http_code;
  old.state = req->state;
  std::memcpy(old.error, req->error, sizeof old.error);
  req->url = new_url;
  req->body = {new_data, 0, 1, max_bytes};
  req->connect_ms = connect_ms;
  req->total_ms = total_ms;
  req->http_code = 0;
  req->too_large = 0;
  req->alloc_failed = 0;
  req->error[0] = 0;
  req->cancel.store(0);
  req->state = HTTPS_RUNNING;
  pthread_mutex_unlock(&req->lock);

  // If no thread can be made, every field goes back to its previous value, so the last result
  // stays readable and only the new allocations are freed.
  if (https_os.thread_create(&req->worker, https_perform, req) != 0) {
    pthread_mutex_lock(&req->lock);
    req->url = old.url;
    req->body = old.body;
    req->http_code = old.http_code;
    req->state = old.state;
    std::memcpy(req->error, old.error, sizeof req->error);
    pthread_mutex_unlock(&req->lock);
    std::free(new_url);
    std::free(new_data);
    return -1;
  }
  req->joinable = 1;
  // The old url and body are freed only once the new worker runs, because the restore path needs
  // them. Pointers from an earlier https_result end here.
  std::free(old.url);
  std::free(old.body.data);
  return 0;
}

int https_result(https_request* req, https_result_info* out) {
  if (!req) {
    *out = {nullptr, 0, 0, "HTTPS client unavailable"};
    return HTTPS_UNAVAILABLE;
  }
  pthread_mutex_lock(&req->lock);
  int state = req->state;
  switch (state) {
    case HTTPS_DONE:
      *out = {req->body.data, req->body.length, req->http_code, ""};
      break;
    case HTTPS_FAILED:
    case HTTPS_CANCELLED:
      *out = {nullptr, 0, req->http_code, req->error};
      break;
    default:
      *out = {nullptr, 0, 0, ""};
      break;
  }
  pthread_mutex_unlock(&req->lock);
  return state;
}

void https_cancel(https_request* req) {
  if (!req) return;
  pthread_mutex_lock(&req->lock);
  // The flag is set only while running, so cancelling a finished request leaves its result as it
  // is.
  if (req->state == HTTPS_RUNNING) req->cancel.store(1);
  pthread_mutex_unlock(&req->lock);
}

void https_destroy(https_request* req) {
  if (!req) return;
  // Cancel comes before the join, so a running worker stops at its next callback instead of
  // finishing the download.
  https_cancel(req);
  if (req->joinable) pthread_join(req->worker, nullptr);
  pthread_mutex_destroy(&req->lock);
  std::free(req->ca_file);
  std::free(req->url);
  std::free(req->body.data);
  std::free(req);
}
