// A small HTTPS server on 127.0.0.1 for the HTTPS client's tests: mbedTLS on
// a thread of its own, one connection at a time, each answered the same way.
// It can also be a plain HTTP server, for redirects that must not be followed.
// Also the making of test certificates with the openssl command.
#pragma once
#include <string>

#include "platform/base_types.h"

enum tls_reply {
  TLS_REPLY_BODY,           // 200 with body_bytes bytes of body_byte_at
  TLS_REPLY_NOT_FOUND,      // 404 with a short body
  TLS_REPLY_REDIRECT_HTTP,  // 302 to an http:// URL on 127.0.0.1, redirect_port
  TLS_REPLY_TRICKLE,        // 200 announcing a large body, one byte every 10 ms
  TLS_REPLY_SILENT,         // reads the request and never answers
};

// The byte at offset i of a TLS_REPLY_BODY body.
inline char body_byte_at(u32 i) { return (char)('a' + i % 26); }

struct tls_server;

struct tls_server_options {
  tls_reply reply;
  u32 body_bytes;  // TLS_REPLY_BODY
  int tls11_only;  // offer nothing newer than TLS 1.1
  int plain;       // no TLS at all: a plain HTTP server
  int redirect_port;  // TLS_REPLY_REDIRECT_HTTP
};

// Listens on 127.0.0.1, an ephemeral port; NULL when the certificate, the key
// or the socket cannot be had.
tls_server* tls_server_start(const std::string& cert_file, const std::string& key_file,
                             const tls_server_options& opt);
int tls_server_port(const tls_server* s);
// The head of the last request read (request line and headers).
std::string tls_server_last_request(tls_server* s);
// Ends the thread (a connection in progress is dropped) and frees the server.
void tls_server_stop(tls_server* s);

// Files a test PKI needs, all in one directory.
struct test_pki {
  std::string ca, cert, key;              // the test authority, and a server certificate it signed
  std::string other_ca, other_cert, other_key;  // another authority and a server certificate of its own
};

// Makes two authorities and one server certificate from each (subjectAltName
// localhost and 127.0.0.1) with the openssl command in dir. 0 on success.
int make_test_pki(const std::string& dir, test_pki* out);
