/*
 * Runs a loopback HTTP or HTTPS server on its own thread with mbedTLS, and builds a test PKI by
 * running the openssl command. tls_server_start sets up the random generator, certificate, key and
 * SSL config, binds an ephemeral port and starts server_thread. That thread serves one connection
 * at a time: an optional handshake, then reading the request head, storing it under the lock, and
 * writing the reply chosen in the options. Every wait checks the stop flag, so tls_server_stop can
 * set it, join the thread, and only then free the mbedTLS state the thread was using.
 */
#include "tests/tls_test_server.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>

namespace {

// Every wait polls the stop flag at least this often.
const int poll_ms = 50;
// No connection is served longer than this, whatever the client does.
const int connection_limit_ms = 10000;
// Pause between the single bytes of TLS_REPLY_TRICKLE.
const int trickle_gap_ms = 10;
// The Content-Length that TLS_REPLY_TRICKLE announces; at one byte per 10 ms within the 10 s
// limit, at most about 1000 bytes are sent, so the body never completes.
const u32 trickle_announced = 1000000;
// Reading stops once the head reaches this size, even without a blank line; the last 1024-byte
// read can take it past the cap.
const size_t request_head_max = 16384;

}  // namespace

// conf is given pointers to cert, key and drbg, so all five contexts must outlive every connection
// and are freed together in free_tls.
struct tls_server {
  tls_server_options opt;
  int listen_fd;
  int port;
  pthread_t thread;
  // Set only by tls_server_stop; read by the accept loop and by every wait on a connection.
  std::atomic<int> stop;
  std::mutex lock;
  std::string last_request;  // guarded by lock
  mbedtls_entropy_context entropy;
  mbedtls_ctr_drbg_context drbg;
  mbedtls_x509_crt cert;
  mbedtls_pk_context key;
  mbedtls_ssl_config conf;
};

namespace {

// Serves as the bio context for mbedTLS; it lives on serve's stack, so it is valid only for one
// connection.
struct connection {
  tls_server* server;
  int fd;
  mbedtls_ssl_context* ssl;  // NULL on a plain HTTP server
};

int bio_send(void* ctx, const unsigned char* buf, size_t len) {
  connection* c = (connection*)ctx;
  // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would end
  // the test process.
  ssize_t n = send(c->fd, buf, len, MSG_NOSIGNAL);
  if (n >= 0) return (int)n;
  if (errno == EINTR || errno == EAGAIN) return MBEDTLS_ERR_SSL_WANT_WRITE;
  return MBEDTLS_ERR_NET_SEND_FAILED;
}

// Waits for bytes in slices, so a stop is seen; a peer that closes ends it.
int bio_recv(void* ctx, unsigned char* buf, size_t len) {
  connection* c = (connection*)ctx;
  // Each pass counts one 50 ms slice whether poll timed out or returned early, so a peer gets at
  // most 200 slices before the read fails.
  for (int waited = 0; waited < connection_limit_ms; waited += poll_ms) {
    if (c->server->stop.load()) return MBEDTLS_ERR_NET_RECV_FAILED;
    struct pollfd p = {c->fd, POLLIN, 0};
    int r = poll(&p, 1, poll_ms);
    if (r < 0 && errno != EINTR) return MBEDTLS_ERR_NET_RECV_FAILED;
    // A timeout or EINTR just starts the next slice.
    if (r <= 0) continue;
    ssize_t n = recv(c->fd, buf, len, 0);
    if (n > 0) return (int)n;
    // An orderly close becomes an error, so mbedtls_ssl_read and conn_read report it as a value <=
    // 0.
    if (n == 0) return MBEDTLS_ERR_NET_CONN_RESET;
    if (errno == EINTR || errno == EAGAIN) continue;
    return MBEDTLS_ERR_NET_RECV_FAILED;
  }
  return MBEDTLS_ERR_NET_RECV_FAILED;
}

// Bytes read (> 0), or <= 0 when the peer went away or the server stops.
int conn_read(connection* c, unsigned char* buf, size_t len) {
  for (;;) {
    int n = c->ssl ? mbedtls_ssl_read(c->ssl, buf, len) : bio_recv(c, buf, len);
    // Only WANT_READ is retried; on a plain connection bio_recv never returns it, so there is a
    // single call.
    if (n != MBEDTLS_ERR_SSL_WANT_READ) return n;
  }
}

int write_all(connection* c, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const unsigned char* p = (const unsigned char*)text.data() + done;
    int n = c->ssl ? mbedtls_ssl_write(c->ssl, p, text.size() - done) : bio_send(c, p, text.size() - done);
    // A full send buffer is retried at once with no wait; any other failure abandons the rest of
    // the text.
    if (n == MBEDTLS_ERR_SSL_WANT_WRITE) continue;
    if (n <= 0) return -1;
    done += (size_t)n;
  }
  return 0;
}

// The request head, up to the blank line; "" when the peer went away.
std::string read_request_head(connection* c) {
  std::string head;
  unsigned char buf[1024];
  // The head may also hold bytes past the blank line, because reads come in chunks of up to 1024
  // bytes.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < request_head_max) {
    int n = conn_read(c, buf, sizeof buf);
    // A failed read discards the partial head, so last_request is left unchanged.
    if (n <= 0) return "";
    head.append((const char*)buf, (size_t)n);
  }
  return head;
}

void answer(connection* c) {
  tls_server* s = c->server;
  char line[256];
  switch (s->opt.reply) {
    case TLS_REPLY_BODY: {
      std::snprintf(line, sizeof line, "HTTP/1.1 200 OK\r\nContent-Length: %u\r\nConnection: close\r\n\r\n",
                    (unsigned)s->opt.body_bytes);
      std::string reply = line;
      // Body bytes come from body_byte_at, so 28 bytes give the alphabet followed by "ab".
      for (u32 i = 0; i < s->opt.body_bytes; i++) reply += body_byte_at(i);
      write_all(c, reply);
      break;
    }
    case TLS_REPLY_NOT_FOUND:
      write_all(c, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot here\n");
      break;
    case TLS_REPLY_REDIRECT_HTTP:
      std::snprintf(line, sizeof line,
                    "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:%d/plain\r\nContent-Length: 0\r\n"
                    "Connection: close\r\n\r\n",
                    s->opt.redirect_port);
      write_all(c, line);
      break;
    case TLS_REPLY_TRICKLE:
      std::snprintf(line, sizeof line, "HTTP/1.1 200 OK\r\nContent-Length: %u\r\nConnection: close\r\n\r\n",
                    (unsigned)trickle_announced);
      if (write_all(c, line) != 0) break;
      // t advances only by the sleep gaps, which bounds the loop to about 1000 bytes; it also ends
      // on stop or on the first failed write.
      for (int t = 0; t < connection_limit_ms && !s->stop.load(); t += trickle_gap_ms) {
        if (write_all(c, "x") != 0) break;
        usleep(trickle_gap_ms * 1000);
      }
      break;
    case TLS_REPLY_SILENT: {
      // Wait for the client to hang up (or the stop).
      unsigned char buf[64];
      // Ends when the peer closes, when stop is set, or when bio_recv's time limit returns an
      // error.
      while (!s->stop.load() && conn_read(c, buf, sizeof buf) > 0) {
      }
      break;
    }
  }
}

// last_request is replaced only after a complete head arrives, and that happens before any reply
// is written.
void take_request(connection* c) {
  std::string head = read_request_head(c);
  if (head.empty()) return;
  {
    std::lock_guard<std::mutex> g(c->server->lock);
    c->server->last_request = head;
  }
  answer(c);
}

void serve(tls_server* s, int fd) {
  connection c = {s, fd, nullptr};
  if (s->opt.plain) {
    take_request(&c);
    close(fd);
    return;
  }
  mbedtls_ssl_context ssl;
  mbedtls_ssl_init(&ssl);
  if (mbedtls_ssl_setup(&ssl, &s->conf) == 0) {
    mbedtls_ssl_set_bio(&ssl, &c, bio_send, bio_recv, nullptr);
    int rc;
    // The loop retries while mbedTLS wants I/O; bio_recv's stop check and time limit end a stalled
    // handshake.
    while ((rc = mbedtls_ssl_handshake(&ssl)) == MBEDTLS_ERR_SSL_WANT_READ || rc == MBEDTLS_ERR_SSL_WANT_WRITE) {
    }
    if (rc == 0) {
      c.ssl = &ssl;
      take_request(&c);
      // close_notify is sent only after a successful handshake, and its result is ignored.
      mbedtls_ssl_close_notify(&ssl);
    }
  }
  // This is valid even when setup failed, because mbedtls_ssl_init ran first.
  mbedtls_ssl_free(&ssl);
  close(fd);
}

void* server_thread(void* arg) {
  tls_server* s = (tls_server*)arg;
  while (!s->stop.load()) {
    struct pollfd p = {s->listen_fd, POLLIN, 0};
    if (poll(&p, 1, poll_ms) <= 0) continue;
    int fd = accept(s->listen_fd, nullptr, nullptr);
    // serve runs on this thread, so a second client waits in the listen backlog until the current
    // connection ends.
    if (fd >= 0) serve(s, fd);
  }
  return nullptr;
}

void free_tls(tls_server* s) {
  mbedtls_ssl_config_free(&s->conf);
  mbedtls_pk_free(&s->key);
  mbedtls_x509_crt_free(&s->cert);
  mbedtls_ctr_drbg_free(&s->drbg);
  mbedtls_entropy_free(&s->entropy);
}

// The zeroed port asks the kernel for an ephemeral port, and getsockname reads back the one it
// chose.
int listen_loopback(int* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(fd, (struct sockaddr*)&a, sizeof a) != 0 || listen(fd, 8) != 0 ||
      getsockname(fd, (struct sockaddr*)&a, &len) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

}  // namespace

// All init calls run before anything can fail, so free_tls is valid on every error path. The
// chained && stops at the first failing step.
tls_server* tls_server_start(const std::string& cert_file, const std::string& key_file,
                             const tls_server_options& opt) {
  tls_server* s = new tls_server();
  s->opt = opt;
  s->stop.store(0);
  mbedtls_entropy_init(&s->entropy);
  mbedtls_ctr_drbg_init(&s->drbg);
  mbedtls_x509_crt_init(&s->cert);
  mbedtls_pk_init(&s->key);
  mbedtls_ssl_config_init(&s->conf);
  // sizeof includes the terminating NUL in the personalization bytes.
  static const unsigned char personal[] = "kv test server";
  bool ok = mbedtls_ctr_drbg_seed(&s->drbg, mbedtls_entropy_func, &s->entropy, personal, sizeof personal) == 0 &&
            mbedtls_x509_crt_parse_file(&s->cert, cert_file.c_str()) == 0 &&
            mbedtls_pk_parse_keyfile(&s->key, key_file.c_str(), nullptr) == 0 &&
            mbedtls_ssl_config_defaults(&s->conf, MBEDTLS_SSL_IS_SERVER, MBEDTLS_SSL_TRANSPORT_STREAM,
                                        MBEDTLS_SSL_PRESET_DEFAULT) == 0 &&
            mbedtls_ssl_conf_own_cert(&s->conf, &s->cert, &s->key) == 0;
  if (ok) {
    mbedtls_ssl_conf_rng(&s->conf, mbedtls_ctr_drbg_random, &s->drbg);
    // In mbedTLS numbering, 3.1 is TLS 1.0 and 3.2 is TLS 1.1.
    if (opt.tls11_only) {
      mbedtls_ssl_conf_min_version(&s->conf, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_1);
      mbedtls_ssl_conf_max_version(&s->conf, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_2);
    }
    // listen_fd and port must be set before the thread starts, because the thread polls listen_fd.
    s->listen_fd = listen_loopback(&s->port);
    ok = s->listen_fd >= 0;
  }
  if (ok && pthread_create(&s->thread, nullptr, server_thread, s) != 0) {
    close(s->listen_fd);
    ok = false;
  }
  if (!ok) {
    free_tls(s);
    delete s;
    return nullptr;
  }
  return s;
}

int tls_server_port(const tls_server* s) { return s->port; }

std::string tls_server_last_request(tls_server* s) {
  // The copy is taken under the lock, so a take_request running at the same time cannot tear it.
  std::lock_guard<std::mutex> g(s->lock);
  return s->last_request;
}

void tls_server_stop(tls_server* s) {
  if (!s) return;
  // The thread sees the flag within one poll slice, or when the current connection's next wait or
  // trickle step checks it.
  s->stop.store(1);
  pthread_join(s->thread, nullptr);
  // The socket is closed only after the join, so the thread never polls a closed descriptor.
  close(s->listen_fd);
  free_tls(s);
  delete s;
}

// ---------------------------------------------------------------------------
// Test certificates

namespace {

int run(const std::string& command) {
  std::string quiet = command + " >/dev/null 2>&1";
  // Any nonzero status from system, including its own failure, maps to -1.
  return std::system(quiet.c_str()) == 0 ? 0 : -1;
}

int write_file(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return -1;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose runs even after a short write; success needs every byte written and a clean close.
  return std::fclose(f) == 0 && ok ? 0 : -1;
}

// A self-signed authority: name.pem and name.key.
int make_authority(const std::string& dir, const std::string& name) {
  return run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
             " -subj /CN=kv-" + name + " -addext basicConstraints=critical,CA:TRUE"
             " -addext keyUsage=critical,keyCertSign,cRLSign"
             " -keyout '" + dir + "/" + name + ".key' -out '" + dir + "/" + name + ".pem'");
}

// A server certificate for localhost and 127.0.0.1 signed by authority ca.
// The address is named twice: as an IP entry, and as a DNS entry, because the
// mbedTLS of the client's libcurl matches the URL's host text against DNS
// entries only.
int make_server_cert(const std::string& dir, const std::string& ca, const std::string& name) {
  // d opens a single quote that each file name closes, so dir "/tmp/x" and name "server" give
  // '/tmp/x/server.key'.
  const std::string d = "'" + dir + "/";
  // Each step returns 0 on success. The || chain stops at the first failure and yields 1, not -1.
  return run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=localhost"
             " -keyout " + d + name + ".key' -out " + d + name + ".csr'") ||
         write_file(dir + "/" + name + ".ext",
                    "subjectAltName=DNS:localhost,IP:127.0.0.1,DNS:127.0.0.1\n"
                    "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n") ||
         run("openssl x509 -req -days 2 -in " + d + name + ".csr' -CA " + d + ca + ".pem' -CAkey " + d + ca +
             ".key' -set_serial 1 -extfile " + d + name + ".ext' -out " + d + name + ".pem'");
}

}  // namespace

// out is filled only when all four steps succeed. other_server is signed by other_ca, not by ca.
int make_test_pki(const std::string& dir, test_pki* out) {
  if (make_authority(dir, "ca") || make_server_cert(dir, "ca", "server") || make_authority(dir, "other_ca") ||
      make_server_cert(dir, "other_ca", "other_server"))
    return -1;
  *out = {dir + "/ca.pem",       dir + "/server.pem",       dir + "/server.key",
          dir + "/other_ca.pem", dir + "/other_server.pem", dir + "/other_server.key"};
  return 0;
}
