// The HTTPS client: its argument checks and body rules without any network,
// then real transfers against a TLS server on 127.0.0.1 with certificates
// made for the test. No other address is ever contacted.
//
// Sections:
//   Helpers           waiting, loopback ports and listeners, URLs, seams
//   Without network   no request, idle request, CA file names, the argument
//                     checks, start while running, the write callback
//   Loopback TLS      transfer outcomes, refused starts, cancel, destroy
//                     while running, time-outs, the CA file in the game
//                     directory
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/https_client.h"
#include "platform/os_seam.h"
#include "tests/temp_dir.h"
#include "tests/tls_test_server.h"

// ---------------------------------------------------------------------------
// Helpers

namespace {

const int wait_limit_ms = 20000;

// Polls the request until its transfer has ended; the final state, or
// HTTPS_RUNNING when it did not end in time.
int wait_end(https_request* req, https_result_info* out) {
  for (int waited = 0; waited < wait_limit_ms; waited += 5) {
    int state = https_result(req, out);
    if (state != HTTPS_RUNNING) return state;
    usleep(5000);
  }
  return https_result(req, out);
}

bool wait_for_request(tls_server* s) {
  for (int waited = 0; waited < wait_limit_ms; waited += 5) {
    if (!tls_server_last_request(s).empty()) return true;
    usleep(5000);
  }
  return false;
}

// A port on 127.0.0.1 that nothing listens on: connections are refused.
int closed_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(fd, (struct sockaddr*)&a, sizeof a);
  getsockname(fd, (struct sockaddr*)&a, &len);
  close(fd);
  return ntohs(a.sin_port);
}

// A socket on 127.0.0.1 that listens and never accepts: the TCP connection
// is made, the TLS handshake never answered.
struct mute_listener {
  int fd = -1;
  int port = 0;
  mute_listener() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(fd, (struct sockaddr*)&a, sizeof a);
    listen(fd, 4);
    getsockname(fd, (struct sockaddr*)&a, &len);
    port = ntohs(a.sin_port);
  }
  ~mute_listener() { close(fd); }
};

std::string loopback_url(int port, const char* path = "/file") {
  return "https://127.0.0.1:" + std::to_string(port) + path;
}

// An https URL of exactly n characters on the given port.
std::string url_of_length(int port, size_t n) {
  std::string url = loopback_url(port, "/");
  url.resize(n, 'a');
  return url;
}

int thread_count() {
  int n = 0;
  DIR* d = opendir("/proc/self/task");
  if (!d) return -1;
  while (struct dirent* e = readdir(d))
    if (e->d_name[0] != '.') n++;
  closedir(d);
  return n;
}

// Waits at most 2 s for the thread count to come back to n.
bool thread_count_reaches(int n) {
  for (int i = 0; i < 200; i++) {
    if (thread_count() == n) return true;
    usleep(10000);
  }
  return thread_count() == n;
}

// The folder of this test program.
std::string exe_dir() {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  std::string path(exe, (size_t)n);
  return path.substr(0, path.rfind('/'));
}

double ms_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// Seams that make the client's system calls fail.
void* fail_all_realloc(void*, size_t) { return nullptr; }
void* fail_growth_realloc(void* p, size_t n) { return p ? nullptr : std::realloc(p, n); }
int fail_thread_create(pthread_t*, void* (*)(void*), void*) { return EAGAIN; }

struct seam_guard {
  ~seam_guard() { https_seam_reset(); }
};

}  // namespace

// ---------------------------------------------------------------------------
// Without network

// The result record of a request without a body: every field is written,
// whatever the record held before.
static void expect_no_body(https_request* req, int state, const char* error) {
  https_result_info r = {"x", 9, 9, "x"};
  EXPECT_EQ(https_result(req, &r), state);
  EXPECT_EQ(r.body, nullptr);
  EXPECT_EQ(r.length, 0u);
  EXPECT_EQ(r.http_code, 0);
  EXPECT_STREQ(r.error, error);
}

TEST(HttpsClient, NoRequestAndIdleRequest) {
  expect_no_body(nullptr, HTTPS_UNAVAILABLE, "HTTPS client unavailable");
  https_cancel(nullptr);
  https_destroy(nullptr);
  EXPECT_EQ(https_start(nullptr, "https://127.0.0.1/", 100, 100, 1), -1);

  https_request* req = https_create(nullptr);
  ASSERT_NE(req, nullptr) << "the library lacks TLS or asynchronous name resolution";
  https_cancel(req);  // idle: nothing to cancel, and nothing left behind
  EXPECT_EQ(req->cancel.load(), 0);
  expect_no_body(req, HTTPS_IDLE, "");
  https_destroy(req);
}

TEST(HttpsClient, CaFileNamesResolveInsideTheGameDirectory) {
  struct row {
    const char* name;
    const char* dir;
    const char* path;
  } rows[] = {
      {nullptr, "/opt/game", "/opt/game/cacert.pem"},
      {"roots.pem", "/opt/game", "/opt/game/roots.pem"},
      {"certs/roots.pem", "/opt/game", "/opt/game/certs/roots.pem"},
      {"../roots.pem", "/opt/game", "/opt/game/../roots.pem"},
      {"/etc/ssl/roots.pem", "/opt/game", "/etc/ssl/roots.pem"},
  };
  for (const row& r : rows) {
    char* path = https_resolve_ca_file(r.name, r.dir);
    ASSERT_NE(path, nullptr);
    EXPECT_STREQ(path, r.path) << (r.name ? r.name : "(default)");
    std::free(path);
  }
  // The game directory is the program's own, not the working directory.
  temp_dir elsewhere;
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(elsewhere.path.c_str()), 0);
  https_request* req = https_create(nullptr);
  ASSERT_EQ(chdir(cwd), 0);
  ASSERT_NE(req, nullptr);
  EXPECT_EQ(std::string(req->ca_file), exe_dir() + "/cacert.pem");
  https_destroy(req);
}

TEST(HttpsClient, StartRefusesBadArguments) {
  const int port = closed_port();
  struct row {
    std::string url;
    int connect_ms, total_ms;
    u32 max_bytes;
  } refused[] = {
      {"http://x", 100, 1000, 1024},
      {"https://", 100, 1000, 1024},
      {"HTTPS://x", 100, 1000, 1024},
      {"ftp://127.0.0.1/", 100, 1000, 1024},
      {url_of_length(port, 8193), 100, 1000, 1024},
      {loopback_url(port), 0, 1000, 1024},
      {loopback_url(port), -5, 1000, 1024},
      {loopback_url(port), 1001, 1000, 1024},
      {loopback_url(port), 100, 1000, 0},
      {loopback_url(port), 100, 1000, HTTPS_MAX_BYTES + 1},
  };
  https_request* req = https_create(nullptr);
  ASSERT_NE(req, nullptr);
  for (const row& r : refused) {
    EXPECT_EQ(https_start(req, r.url.c_str(), r.connect_ms, r.total_ms, r.max_bytes), -1)
        << r.url.substr(0, 40) << " connect " << r.connect_ms << " total " << r.total_ms << " limit "
        << r.max_bytes;
    https_result_info out;
    EXPECT_EQ(https_result(req, &out), HTTPS_IDLE);
  }
  EXPECT_EQ(https_start(req, nullptr, 100, 1000, 1024), -1);
  https_destroy(req);
}

// Accepted starts go to a refused port on 127.0.0.1, so each ends at once as
// failed with the library's own text.
TEST(HttpsClient, StartAcceptsTheLimits) {
  const int port = closed_port();
  struct row {
    std::string url;
    int connect_ms, total_ms;
    u32 max_bytes;
  } accepted[] = {
      {url_of_length(port, 8192), 1000, 2000, 1024},
      {loopback_url(port), 1000, 2000, HTTPS_MAX_BYTES},
      {loopback_url(port), 1000, 2000, 1},
      {loopback_url(port), 1000, 1000, 1024},
  };
  for (const row& r : accepted) {
    https_request* req = https_create(nullptr);
    ASSERT_NE(req, nullptr);
    ASSERT_EQ(https_start(req, r.url.c_str(), r.connect_ms, r.total_ms, r.max_bytes), 0)
        << r.url.size() << " characters, limit " << r.max_bytes;
    https_result_info out;
    EXPECT_EQ(wait_end(req, &out), HTTPS_FAILED);
    EXPECT_EQ(out.body, nullptr);
    EXPECT_EQ(out.http_code, 0);
    EXPECT_STRNE(out.error, "");
    https_destroy(req);
  }
}

// https_write_cb called directly on a request's body: growth from 4096 by
// doubling, never past limit + 1, and the refusals.
TEST(HttpsClient, WriteCallbackGrowsTheBodyUpToTheLimit) {
  struct step {
    u32 bytes;
    size_t returned;
    u32 length, capacity;
  };
  struct row {
    u32 limit;
    std::vector<step> steps;
  } rows[] = {
      {1, {{1, 1, 1, 2}, {1, 0, 1, 2}}},
      {4095, {{4095, 4095, 4095, 4096}, {1, 0, 4095, 4096}}},
      {4096, {{4095, 4095, 4095, 4096}, {1, 1, 4096, 4097}, {1, 0, 4096, 4097}}},
      {100000,
       {{1, 1, 1, 4096},
        {4094, 4094, 4095, 4096},
        {1, 1, 4096, 8192},
        {60000, 60000, 64096, 65536},
        {35904, 35904, 100000, 100001},
        {1, 0, 100000, 100001}}},
      {HTTPS_MAX_BYTES,
       {{5000000, 5000000, 5000000, 8388608},
        {5000000, 5000000, 10000000, 16777216},
        {6777216, 6777216, 16777216, 16777217},
        {1, 0, 16777216, 16777217}}},
  };
  for (const row& r : rows) {
    https_request* req = https_create(nullptr);
    ASSERT_NE(req, nullptr);
    req->body = {(char*)std::calloc(1, 1), 0, 1, r.limit};
    u32 expected_length = 0;
    for (const step& s : r.steps) {
      std::string chunk(s.bytes, 'q');
      for (u32 i = 0; i < s.bytes; i++) chunk[i] = body_byte_at(expected_length + i);
      SCOPED_TRACE("limit " + std::to_string(r.limit) + " after " + std::to_string(expected_length) +
                   " + " + std::to_string(s.bytes));
      EXPECT_EQ(https_write_cb(chunk.data(), 1, s.bytes, req), s.returned);
      if (s.returned) expected_length += s.bytes;
      EXPECT_EQ(req->too_large, s.returned == 0);
      EXPECT_EQ(req->body.length, s.length);
      EXPECT_EQ(req->body.capacity, s.capacity);
      ASSERT_EQ(req->body.length, expected_length);
      EXPECT_EQ(req->body.data[req->body.length], 0);
      for (u32 i = 0; i < expected_length; i += 997) ASSERT_EQ(req->body.data[i], body_byte_at(i));
    }
    https_destroy(req);
  }
}

TEST(HttpsClient, WriteCallbackRefusals) {
  char bytes[16] = "abcdefghijklmno";
  struct row {
    const char* what;
    size_t size, count;
    int cancelled;
    void* (*alloc)(void*, size_t);
    int too_large, alloc_failed;
  } rows[] = {
      {"size x count past 32 bits", 65536, 65536, 0, nullptr, 1, 0},
      {"size x count past 64 bits", SIZE_MAX, 2, 0, nullptr, 1, 0},
      {"cancelled", 1, 4, 1, nullptr, 0, 0},
      {"no memory to grow", 1, 4, 0, fail_all_realloc, 0, 1},
  };
  for (const row& r : rows) {
    seam_guard guard;
    https_request* req = https_create(nullptr);
    ASSERT_NE(req, nullptr);
    req->body = {(char*)std::calloc(1, 1), 0, 1, 1000};
    req->cancel.store((u8)r.cancelled);
    if (r.alloc) https_os.realloc = r.alloc;
    EXPECT_EQ(https_write_cb(bytes, r.size, r.count, req), 0u) << r.what;
    EXPECT_EQ(req->too_large, r.too_large) << r.what;
    EXPECT_EQ(req->alloc_failed, r.alloc_failed) << r.what;
    EXPECT_EQ(req->body.length, 0u) << r.what;
    EXPECT_EQ(req->body.capacity, 1u) << r.what;
    EXPECT_EQ(req->body.data[0], 0) << r.what;
    https_destroy(req);
  }
}

// ---------------------------------------------------------------------------
// Loopback TLS

class HttpsLoopback : public testing::Test {
 protected:
  temp_dir dir;
  test_pki pki;
  void SetUp() override { ASSERT_EQ(make_test_pki(dir.path, &pki), 0) << "openssl could not make the test PKI"; }

  tls_server* serve(tls_reply reply, u32 body_bytes = 0, bool other_authority = false, bool tls11_only = false,
                    int redirect_port = 0) {
    tls_server_options opt = {reply, body_bytes, tls11_only ? 1 : 0, 0, redirect_port};
    tls_server* s = other_authority ? tls_server_start(pki.other_cert, pki.other_key, opt)
                                    : tls_server_start(pki.cert, pki.key, opt);
    EXPECT_NE(s, nullptr);
    return s;
  }
  // A plain HTTP server that would answer 200 to a followed redirect.
  tls_server* serve_plain() {
    tls_server_options opt = {TLS_REPLY_BODY, 10, 0, 1, 0};
    tls_server* s = tls_server_start(pki.cert, pki.key, opt);
    EXPECT_NE(s, nullptr);
    return s;
  }
};

// With a CA file that loads, the transfer waits on the mute listener's
// handshake until it is cancelled: without one it could end before the second
// start and let it through.
TEST_F(HttpsLoopback, StartWhileRunningIsRefusedAndCancelEndsTheTransfer) {
  mute_listener mute;
  https_request* req = https_create(pki.ca.c_str());
  ASSERT_NE(req, nullptr);
  const std::string url = loopback_url(mute.port);
  ASSERT_EQ(https_start(req, url.c_str(), 15000, 15000, 1024), 0);
  EXPECT_EQ(https_start(req, url.c_str(), 15000, 15000, 1024), -1);
  https_result_info out;
  EXPECT_EQ(https_result(req, &out), HTTPS_RUNNING);
  EXPECT_STREQ(out.error, "");
  https_cancel(req);
  EXPECT_EQ(wait_end(req, &out), HTTPS_CANCELLED);
  EXPECT_STREQ(out.error, "HTTPS request cancelled");
  EXPECT_EQ(out.body, nullptr);
  https_destroy(req);
}

TEST_F(HttpsLoopback, TransferOutcomes) {
  const char* library_text = nullptr;  // the library's own words, not pinned
  struct row {
    const char* what;
    tls_reply reply;
    u32 body_bytes, limit;
    bool other_authority, tls11_only, fail_growth;
    int state;
    long code;
    const char* error;
  } rows[] = {
      {"one byte, limit 1", TLS_REPLY_BODY, 1, 1, false, false, false, HTTPS_DONE, 200, ""},
      {"empty body", TLS_REPLY_BODY, 0, 1, false, false, false, HTTPS_DONE, 200, ""},
      {"4096 bytes, limit 4096", TLS_REPLY_BODY, 4096, 4096, false, false, false, HTTPS_DONE, 200, ""},
      {"100000 bytes, limit 100000", TLS_REPLY_BODY, 100000, 100000, false, false, false, HTTPS_DONE, 200, ""},
      {"2 bytes, limit 1", TLS_REPLY_BODY, 2, 1, false, false, false, HTTPS_FAILED, 200,
       "HTTPS response exceeds byte limit"},
      {"4097 bytes, limit 4096", TLS_REPLY_BODY, 4097, 4096, false, false, false, HTTPS_FAILED, 200,
       "HTTPS response exceeds byte limit"},
      {"100001 bytes, limit 100000", TLS_REPLY_BODY, 100001, 100000, false, false, false, HTTPS_FAILED, 200,
       "HTTPS response exceeds byte limit"},
      {"no memory for the body", TLS_REPLY_BODY, 100, 1000, false, false, true, HTTPS_FAILED, 200,
       "HTTPS response allocation failed"},
      {"404", TLS_REPLY_NOT_FOUND, 0, 1000, false, false, false, HTTPS_DONE, 404, ""},
      {"redirect to http://", TLS_REPLY_REDIRECT_HTTP, 0, 1000, false, false, false, HTTPS_FAILED, 302,
       library_text},
      {"certificate of another authority", TLS_REPLY_BODY, 10, 1000, true, false, false, HTTPS_FAILED, 0,
       library_text},
      {"server without TLS 1.2", TLS_REPLY_BODY, 10, 1000, false, true, false, HTTPS_FAILED, 0, library_text},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    seam_guard guard;
    tls_server* plain = r.reply == TLS_REPLY_REDIRECT_HTTP ? serve_plain() : nullptr;
    tls_server* server =
        serve(r.reply, r.body_bytes, r.other_authority, r.tls11_only, plain ? tls_server_port(plain) : 0);
    ASSERT_NE(server, nullptr);
    https_request* req = https_create(pki.ca.c_str());
    ASSERT_NE(req, nullptr);
    if (r.fail_growth) https_os.realloc = fail_growth_realloc;
    ASSERT_EQ(https_start(req, loopback_url(tls_server_port(server)).c_str(), 5000, 10000, r.limit), 0);
    https_result_info out;
    EXPECT_EQ(wait_end(req, &out), r.state);
    https_seam_reset();
    EXPECT_EQ(out.http_code, r.code);
    if (r.error) EXPECT_STREQ(out.error, r.error);
    else EXPECT_STRNE(out.error, "");
    if (r.state == HTTPS_DONE) {
      ASSERT_NE(out.body, nullptr);
      EXPECT_EQ(out.body[out.length], 0);
      if (r.reply == TLS_REPLY_BODY) {
        ASSERT_EQ(out.length, r.body_bytes);
        for (u32 i = 0; i < out.length; i++) ASSERT_EQ(out.body[i], body_byte_at(i)) << "offset " << i;
      } else {
        EXPECT_STREQ(out.body, "not here\n");
      }
      std::string head = tls_server_last_request(server);
      EXPECT_EQ(head.rfind("GET /file HTTP/1.1\r\n", 0), 0u) << head;
      EXPECT_NE(head.find("\r\nUser-Agent: KolvarineEngine/1\r\n"), std::string::npos) << head;
    } else {
      EXPECT_EQ(out.body, nullptr);
      EXPECT_EQ(out.length, 0u);
    }
    if (plain) {
      EXPECT_EQ(tls_server_last_request(plain), "") << "the redirect to http:// was followed";
      tls_server_stop(plain);
    }
    https_destroy(req);
    tls_server_stop(server);
  }
}

// A refused start, whatever the reason, leaves the finished transfer's result
// as it was; the request then still starts normally.
TEST_F(HttpsLoopback, RefusedStartKeepsThePreviousResult) {
  tls_server* server = serve(TLS_REPLY_BODY, 5000);
  ASSERT_NE(server, nullptr);
  https_request* req = https_create(pki.ca.c_str());
  ASSERT_NE(req, nullptr);
  const std::string url = loopback_url(tls_server_port(server));
  ASSERT_EQ(https_start(req, url.c_str(), 5000, 10000, 5000), 0);
  https_result_info first;
  ASSERT_EQ(wait_end(req, &first), HTTPS_DONE);
  ASSERT_EQ(first.length, 5000u);
  const std::string first_body(first.body, first.length);

  struct row {
    const char* what;
    const char* url;
    int connect_ms;
    void* (*alloc)(void*, size_t);
    int (*thread_create)(pthread_t*, void* (*)(void*), void*);
  } rows[] = {
      {"bad scheme", "http://127.0.0.1/", 5000, nullptr, nullptr},
      {"connect above total", url.c_str(), 20000, nullptr, nullptr},
      {"no memory", url.c_str(), 5000, fail_all_realloc, nullptr},
      {"no thread", url.c_str(), 5000, nullptr, fail_thread_create},
  };
  for (const row& r : rows) {
    seam_guard guard;
    if (r.alloc) https_os.realloc = r.alloc;
    if (r.thread_create) https_os.thread_create = r.thread_create;
    EXPECT_EQ(https_start(req, r.url, r.connect_ms, 10000, 5000), -1) << r.what;
    https_seam_reset();
    https_result_info again;
    EXPECT_EQ(https_result(req, &again), HTTPS_DONE) << r.what;
    EXPECT_EQ(again.body, first.body) << r.what;
    EXPECT_EQ(again.http_code, 200) << r.what;
    EXPECT_STREQ(again.error, "") << r.what;
    ASSERT_EQ(std::string(again.body, again.length), first_body) << r.what;
    EXPECT_EQ(again.body[again.length], 0) << r.what;
  }

  ASSERT_EQ(https_start(req, url.c_str(), 5000, 10000, 4999), 0);
  https_result_info second;
  EXPECT_EQ(wait_end(req, &second), HTTPS_FAILED);
  EXPECT_STREQ(second.error, "HTTPS response exceeds byte limit");
  https_destroy(req);
  tls_server_stop(server);
}

TEST_F(HttpsLoopback, CancelDuringATricklingResponse) {
  tls_server* server = serve(TLS_REPLY_TRICKLE);
  ASSERT_NE(server, nullptr);
  https_request* req = https_create(pki.ca.c_str());
  ASSERT_NE(req, nullptr);
  ASSERT_EQ(https_start(req, loopback_url(tls_server_port(server)).c_str(), 5000, 30000, HTTPS_MAX_BYTES), 0);
  ASSERT_TRUE(wait_for_request(server));
  usleep(50000);  // some bytes have come
  https_result_info out;
  EXPECT_EQ(https_result(req, &out), HTTPS_RUNNING);
  https_cancel(req);
  EXPECT_EQ(wait_end(req, &out), HTTPS_CANCELLED);
  EXPECT_STREQ(out.error, "HTTPS request cancelled");
  EXPECT_EQ(out.body, nullptr);
  EXPECT_EQ(out.length, 0u);
  EXPECT_EQ(out.http_code, 200);
  https_cancel(req);  // after the end: nothing changes
  EXPECT_EQ(https_result(req, &out), HTTPS_CANCELLED);
  https_destroy(req);
  tls_server_stop(server);
}

// Destroy returns only after the worker has ended: its thread is gone.
TEST_F(HttpsLoopback, DestroyWhileRunningJoinsTheWorker) {
  for (tls_reply reply : {TLS_REPLY_TRICKLE, TLS_REPLY_SILENT}) {
    SCOPED_TRACE(reply == TLS_REPLY_TRICKLE ? "trickling" : "silent");
    tls_server* server = serve(reply);
    ASSERT_NE(server, nullptr);
    const int threads_before = thread_count();
    https_request* req = https_create(pki.ca.c_str());
    ASSERT_NE(req, nullptr);
    ASSERT_EQ(https_start(req, loopback_url(tls_server_port(server)).c_str(), 5000, 30000, HTTPS_MAX_BYTES),
              0);
    ASSERT_TRUE(wait_for_request(server));
    EXPECT_EQ(thread_count(), threads_before + 1);
    https_destroy(req);
    // The worker is joined, but an emulated CPU can list its task for a
    // moment after; a worker still running would stay for its 30 s time-out.
    EXPECT_TRUE(thread_count_reaches(threads_before));
    tls_server_stop(server);
    // Its joined thread too can stay listed for a moment: counted in the next
    // round's threads before, it would hide that round's worker.
    EXPECT_TRUE(thread_count_reaches(threads_before - 1));
  }
}

// Each time-out ends the transfer by itself: the silent server after the
// total time, the handshake that never comes after the connect time and well
// before the total.
TEST_F(HttpsLoopback, TimeOuts) {
  tls_server* silent = serve(TLS_REPLY_SILENT);
  ASSERT_NE(silent, nullptr);
  mute_listener mute;
  struct row {
    const char* what;
    int port;
    int connect_ms, total_ms;
    int expected_ms;
  } rows[] = {
      {"silent after the request", tls_server_port(silent), 300, 300, 300},
      {"no TLS handshake", mute.port, 300, 5000, 300},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    https_request* req = https_create(pki.ca.c_str());
    ASSERT_NE(req, nullptr);
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(https_start(req, loopback_url(r.port).c_str(), r.connect_ms, r.total_ms, 1000), 0);
    https_result_info out;
    EXPECT_EQ(wait_end(req, &out), HTTPS_FAILED);
    const double took = ms_since(t0);
    EXPECT_GE(took, r.expected_ms);
    EXPECT_LT(took, 5000);  // not the other, longer limit
    EXPECT_STRNE(out.error, "");
    EXPECT_EQ(out.http_code, 0);
    https_destroy(req);
  }
  tls_server_stop(silent);
}

// A relative CA name is looked up in the game directory, whatever the working
// directory holds under that name, at creation or during the transfer.
TEST_F(HttpsLoopback, RelativeCaFileIsTakenFromTheGameDirectory) {
  const char* name = "roots.pem";
  temp_dir game_dir, elsewhere;
  write_text(game_dir.at(name), read_text(pki.ca));
  write_text(elsewhere.at(name), read_text(pki.other_ca));
  struct seam_restore {
    ~seam_restore() { os_seam_reset(); }
  } restore;
  os.game_dir = game_dir.path.c_str();
  tls_server* server = serve(TLS_REPLY_BODY, 10);
  ASSERT_NE(server, nullptr);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(elsewhere.path.c_str()), 0);
  https_request* req = https_create(name);
  https_result_info out = {};
  int state = -1;
  if (req && https_start(req, loopback_url(tls_server_port(server)).c_str(), 5000, 10000, 10) == 0)
    state = wait_end(req, &out);
  ASSERT_EQ(chdir(cwd), 0);
  ASSERT_NE(req, nullptr);
  EXPECT_STREQ(req->ca_file, game_dir.at(name).c_str());
  EXPECT_EQ(state, HTTPS_DONE) << out.error;
  EXPECT_EQ(out.length, 10u);
  https_destroy(req);
  tls_server_stop(server);
}
