/*
 * Tests the file-store helpers: FNV-1a hashes, path joining, the trailing "sum" checksum line that
 * checksum_append writes and checksum_verify checks, bounded whole-file reads, atomic_save's
 * write-to-temp, backup and rename sequence, directory fsync, token splitting and strict number
 * parsing. Each test that touches disk builds its files in a fresh temp_dir, per test or per table
 * row. The atomic_save failure rows swap os_files.rename for a stub and call os_files_reset right
 * after the call, having saved errno first. The file-size-limit case runs in a forked child so the
 * limit never reaches the test process.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>

#include "platform/file_store.h"
#include "platform/os_seam.h"
#include "tests/temp_dir.h"

// Reinterprets a string literal as bytes for the u8-pointer APIs.
static const u8* bytes(const char* s) { return (const u8*)s; }

TEST(file_store, fnv_vectors) {
  // fnv1a32 takes no starting value, so empty input returns its fixed start unchanged.
  EXPECT_EQ(fnv1a32(bytes(""), 0), 0x811C9DC5u);
  EXPECT_EQ(fnv1a32(bytes("abc"), 3), 0x1A47E90Bu);
  EXPECT_EQ(fnv1a64(FNV1A64_BASIS, bytes(""), 0), 0xCBF29CE484222325ull);
  EXPECT_EQ(fnv1a64(FNV1A64_BASIS, bytes("abc"), 3), 0xE71FA2190541574Bull);
  // The chained call passes the hash of "ab" as the basis for "c", showing that the hash can
  // continue across pieces and still equal the hash of "abc".
  u64 chained = fnv1a64(fnv1a64(FNV1A64_BASIS, bytes("ab"), 2), bytes("c"), 1);
  EXPECT_EQ(chained, 0xE71FA2190541574Bull);
}

TEST(file_store, path_join_defaults_to_current_directory) {
  char out[32];
  // The result is the joined length without the NUL: a null directory becomes "./a.txt", 7
  // characters.
  EXPECT_EQ(path_join(out, sizeof out, nullptr, "a.txt"), 7);
  EXPECT_STREQ(out, "./a.txt");
  path_join(out, sizeof out, "", "a.txt");
  EXPECT_STREQ(out, "./a.txt");
  path_join(out, sizeof out, "/g", "a.txt");
  EXPECT_STREQ(out, "/g/a.txt");
  // The result tells a caller that the path did not fit.
  EXPECT_GE(path_join(out, 8, "/games", "a.txt"), 8);
}

// A text with a valid sum line, the line ends chosen by the caller.
static std::string with_sum(const std::string& body, const char* sum_end) {
  // "sum " plus eight hex digits is 12 characters, so 16 leaves room for the NUL.
  char line[16];
  // The hash covers every byte of the body, line ends included, so a CRLF body has its CR hashed.
  snprintf(line, sizeof line, "sum %08x", fnv1a32((const u8*)body.data(), (u32)body.size()));
  return body + line + sum_end;
}

TEST(file_store, checksum_accepts_and_rejects) {
  const char* magic = "KV-TEST 1";
  std::string good = with_sum("KV-TEST 1\nkey 1\n", "\n");
  std::string upper = good;
  // Upper-cases only the eight hex digits: the last byte is the newline, and the eight bytes
  // before it are the digits.
  for (size_t i = upper.size() - 9; i < upper.size() - 1; i++) upper[i] = (char)toupper(upper[i]);
  std::string changed = good;
  // Index 10 is the first byte after the 10-byte magic line, so the body changes while the sum
  // stays stale.
  changed[10] = 'x';
  // Drops the newline and the last digit, then puts the newline back, leaving seven digits.
  std::string seven = good.substr(0, good.size() - 2) + "\n";
  // Drops the newline, adds a '0' and a newline, giving nine digits.
  std::string nine = good.substr(0, good.size() - 1) + "0\n";
  struct row {
    const char* what;
    std::string text;
    const char* magic;
    // Expected checksum_verify result, 1 for accepted and 0 for rejected; the rows show that the
    // magic must match case and all, must end its line, needs a sum line after it, and that
    // nothing may follow the sum line but one optional line end.
    int valid;
  } rows[] = {
      {"plain", good, magic, 1},
      {"no line end after sum", good.substr(0, good.size() - 1), magic, 1},
      {"CRLF after magic and sum, sum covers the CR", with_sum("KV-TEST 1\r\nkey 1\n", "\r\n"), magic, 1},
      {"upper-case hex", upper, magic, 1},
      {"sum right after magic", with_sum("KV-TEST 1\n", "\n"), magic, 1},
      {"changed byte", changed, magic, 0},
      {"magic case changed", good, "kv-test 1", 0},
      {"7 hex digits", seven, magic, 0},
      {"9 hex digits", nine, magic, 0},
      {"line after sum line", good + "extra\n", magic, 0},
      {"blank line after sum line", good + "\n", magic, 0},
      {"trailing blank on sum line", good.substr(0, good.size() - 1) + " \n", magic, 0},
      {"magic not ended by a line end", with_sum("KV-TEST 12\n", "\n"), magic, 0},
      {"magic only", "KV-TEST 1\n", magic, 0},
      {"shorter than magic", "KV-TE", magic, 0},
  };
  // The row name is streamed into each failure so the failing case is identified.
  for (const row& r : rows)
    EXPECT_EQ(checksum_verify((const u8*)r.text.data(), (u32)r.text.size(), r.magic), r.valid)
        << r.what;
}

TEST(file_store, checksum_append_round_trip_and_room) {
  char buf[64] = "KV-TEST 1\nkey 1\n";
  u32 len = (u32)strlen(buf);
  // Appends the sum line in place within the 64-byte capacity and returns the new total length.
  u32 total = checksum_append(buf, len, sizeof buf);
  // 13 is "sum ", eight digits and a newline.
  ASSERT_EQ(total, len + 13);
  // strlen equal to total shows that a NUL was written after the line.
  EXPECT_EQ(strlen(buf), total);
  EXPECT_EQ(std::string(buf + len), "sum 6650bec4\n");
  EXPECT_EQ(checksum_verify((const u8*)buf, total, "KV-TEST 1"), 1);

  // One byte short of the line and its NUL: nothing written, failure.
  char small[40];
  // Filling with '#' lets the test see whether any byte past the text was touched.
  memset(small, '#', sizeof small);
  memcpy(small, "KV-TEST 1\n", 10);
  EXPECT_EQ(checksum_append(small, 10, 10 + 13), 0u);
  EXPECT_EQ(small[10], '#');
  // A length already past the capacity also fails.
  EXPECT_EQ(checksum_append(small, 30, 20), 0u);
  // 24 bytes fits the 13-byte line and its NUL exactly, so the call succeeds and returns 23.
  EXPECT_EQ(checksum_append(small, 10, 10 + 14), 10u + 13u);
}

TEST(file_store, read_whole_file_cap) {
  temp_dir d;
  write_text(d.at("eight"), "12345678");
  u8 buf[16];
  // The 0xAA fill makes the NUL written after the data observable.
  memset(buf, 0xAA, sizeof buf);
  // The cap counts data bytes only; a NUL is still written at buf[8], so the buffer needs cap + 1
  // bytes.
  EXPECT_EQ(read_whole_file(d.path.c_str(), "eight", buf, 8), 8);
  EXPECT_EQ(memcmp(buf, "12345678", 8), 0);
  EXPECT_EQ(buf[8], 0);
  // A file one byte over the cap fails with -2 instead of being read in part.
  EXPECT_EQ(read_whole_file(d.path.c_str(), "eight", buf, 7), -2);
  // A missing file gives -1, which keeps it apart from the -2 failures.
  EXPECT_EQ(read_whole_file(d.path.c_str(), "missing", buf, 8), -1);
  mkdir(d.at("adir").c_str(), 0755);
  // A directory in place of the file is a -2 failure, not a missing file.
  EXPECT_EQ(read_whole_file(d.path.c_str(), "adir", buf, 8), -2);
  write_text(d.at("empty"), "");
  // An empty file reads as 0 bytes and is still NUL-terminated.
  EXPECT_EQ(read_whole_file(d.path.c_str(), "empty", buf, 8), 0);
  EXPECT_EQ(buf[0], 0);

  std::string long_dir(1100, 'x');
  // errno is cleared so that the check below sees only a value set by the call.
  errno = 0;
  // The 1100-character directory cannot form the joined path, so the read fails with -2 and
  // ENAMETOOLONG.
  EXPECT_EQ(read_whole_file(long_dir.c_str(), "eight", buf, 8), -2);
  EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST(file_store, atomic_save_keeps_old_file_as_backup) {
  temp_dir d;
  const char* dir = d.path.c_str();
  const u8* v1 = bytes("one");
  char err[128] = "";
  // No final file yet: the save goes on without a backup.
  ASSERT_EQ(atomic_save(dir, "f", "f.tmp", "f.bak", v1, 3, 1, err, sizeof err), 0);
  EXPECT_EQ(read_text(d.at("f")), "one");
  EXPECT_FALSE(exists(d.at("f.bak")));
  // On the second save the existing "one" is renamed to f.bak before the temp file takes the final
  // name, and no temp file is left behind.
  ASSERT_EQ(atomic_save(dir, "f", "f.tmp", "f.bak", bytes("two!"), 4, 1, err, sizeof err), 0);
  EXPECT_EQ(read_text(d.at("f")), "two!");
  EXPECT_EQ(read_text(d.at("f.bak")), "one");
  EXPECT_FALSE(exists(d.at("f.tmp")));
  // A null backup name makes no backup and leaves the old f.bak as it was; a null error buffer of
  // size 0 and zero-length data are both accepted.
  ASSERT_EQ(atomic_save(dir, "f", "f.tmp", nullptr, bytes(""), 0, 0, nullptr, 0), 0);
  EXPECT_EQ(read_text(d.at("f")), "");
  EXPECT_EQ(read_text(d.at("f.bak")), "one");
}

TEST(file_store, atomic_save_does_not_follow_a_planted_link) {
  temp_dir d;
  write_text(d.at("victim"), "precious");
  write_text(d.at("f"), "old");
  // A symlink at the temp name points at another file; the save must replace the link rather than
  // write through it.
  ASSERT_EQ(symlink(d.at("victim").c_str(), d.at("f.tmp").c_str()), 0);
  ASSERT_EQ(atomic_save(d.path.c_str(), "f", "f.tmp", nullptr, bytes("new"), 3, 1, nullptr, 0), 0);
  EXPECT_EQ(read_text(d.at("victim")), "precious");
  EXPECT_EQ(read_text(d.at("f")), "new");
  EXPECT_FALSE(exists(d.at("f.tmp")));
}

// Rename stub that fails with EXDEV for any source ending in ".tmp" and passes every other rename
// through, so the f to f.bak backup step succeeds and only the final step fails.
static int fail_tmp_to_final(const char* from, const char* to) {
  size_t n = strlen(from);
  // n > 4 requires a name longer than ".tmp" itself.
  if (n > 4 && strcmp(from + n - 4, ".tmp") == 0) {
    errno = EXDEV;
    return -1;
  }
  return rename(from, to);
}

TEST(file_store, atomic_save_failures_keep_old_file) {
  struct row {
    const char* what;
    const char* backup;
    int (*rename_fn)(const char*, const char*);
    const char* dir_at;  // a directory planted at this name, or null
    const char* dir_sub;  // save into this missing subdirectory, or null
    int want_errno;
    const char* want_text;
  } rows[] = {
      {"missing directory", nullptr, rename, nullptr, "nodir", ENOENT, "open f.tmp"},
      {"directory at final name", nullptr, rename, "f", nullptr, EISDIR, "rename f.tmp to f"},
      {"directory at backup name", "f.bak", rename, "f.bak", nullptr, EISDIR, "rename f to f.bak"},
      {"final rename fails after backup", "f.bak", fail_tmp_to_final, nullptr, nullptr, EXDEV,
       "rename f.tmp to f"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    temp_dir d;
    // dir_sub is never created, so the save targets a missing directory.
    std::string dir = r.dir_sub ? d.at(r.dir_sub) : d.path;
    bool final_is_dir = r.dir_at && strcmp(r.dir_at, "f") == 0;
    // Writing a file inside the name leaves a directory there, which the rename onto it then hits.
    if (r.dir_at) write_text(d.at(std::string(r.dir_at) + "/inside"), "x");
    // Unless the final name is the planted directory, an "old" final file is written to prove that
    // it survives the failure.
    if (!final_is_dir) write_text(d.at("f"), "old");
    char err[128] = "";
    os_files.rename = r.rename_fn;
    errno = 0;
    int rc = atomic_save(dir.c_str(), "f", "f.tmp", r.backup, bytes("new data"), 8, 1, err, sizeof err);
    // errno is saved before os_files_reset so that only atomic_save's value is checked.
    int e = errno;
    os_files_reset();
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(e, r.want_errno) << strerror(e);
    EXPECT_STREQ(err, r.want_text);
    // Error texts name the files without the directory, so they contain no '/'.
    EXPECT_EQ(strchr(err, '/'), nullptr);
    EXPECT_FALSE(exists(d.at("f.tmp")));
    // Even in the row where the backup was made and the final rename failed, no f.bak may remain
    // and f must read "old" again.
    if (!r.dir_at) {
      EXPECT_FALSE(exists(d.at("f.bak")));
    }
    EXPECT_EQ(read_text(d.at(final_is_dir ? "f/inside" : "f")), final_is_dir ? "x" : "old");
  }
}

TEST(file_store, atomic_save_refuses_a_path_that_does_not_fit) {
  std::string long_dir(1100, 'x');
  char err[128] = "";
  errno = 0;
  // An over-long directory fails before any file is touched, with ENAMETOOLONG and a message free
  // of the path.
  EXPECT_EQ(atomic_save(long_dir.c_str(), "f", "f.tmp", nullptr, bytes("x"), 1, 0, err, sizeof err), -1);
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_EQ(strchr(err, '/'), nullptr);
}

// A file size limit cuts the write short; checked in a child so the limit
// does not touch the test run. Exit codes name the failed check.
TEST(file_store, atomic_save_write_cut_short) {
  temp_dir d;
  write_text(d.at("f"), "old");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // With SIGXFSZ ignored, a write past the limit returns EFBIG instead of killing the child.
    signal(SIGXFSZ, SIG_IGN);
    // 16 bytes cannot hold the 4096 bytes of data, so the temp write comes up short.
    struct rlimit lim = {16, 16};
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(10);
    static u8 data[4096];
    memset(data, 'n', sizeof data);
    char err[128] = "";
    errno = 0;
    int rc = atomic_save(d.path.c_str(), "f", "f.tmp", "f.bak", data, sizeof data, 1, err, sizeof err);
    int e = errno;
    if (rc != -1) _exit(11);
    if (e != EFBIG) _exit(12);
    if (strcmp(err, "write f.tmp") != 0) _exit(13);
    // A failed write leaves no temp file, no backup and the old final file as it was.
    if (exists(d.at("f.tmp"))) _exit(14);
    if (read_text(d.at("f")) != "old") _exit(15);
    if (exists(d.at("f.bak"))) _exit(16);
    // _exit skips the test framework's exit handlers in the child.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // A child killed by a signal fails here rather than on the exit code.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(file_store, fsync_dir_results) {
  temp_dir d;
  EXPECT_EQ(fsync_dir(d.path.c_str()), 0);
  // A null directory is accepted and reports success; a missing one gives a negative result.
  EXPECT_EQ(fsync_dir(nullptr), 0);
  EXPECT_LT(fsync_dir(d.at("missing").c_str()), 0);
}

TEST(file_store, split_tokens) {
  char line[] = "a\tb  c";
  char* tok[4];
  // Only three of the four slots may be filled, because the limit is 3.
  ASSERT_EQ(split_tokens(line, tok, 3), 3);
  EXPECT_STREQ(tok[0], "a");
  EXPECT_STREQ(tok[1], "b");
  EXPECT_STREQ(tok[2], "c");

  char line2[] = "a\tb  c";
  ASSERT_EQ(split_tokens(line2, tok, 2), 2);
  EXPECT_STREQ(tok[1], "b");
  // Index 3, the space after "b", became the terminator, and the bytes after it are left as they
  // were.
  EXPECT_STREQ(line2 + 4, " c");  // the third word is left unread

  char blanks[] = " \t  ";
  // A line of blanks only gives no tokens.
  EXPECT_EQ(split_tokens(blanks, tok, 3), 0);
  char word[] = "x";
  // A limit of zero or less gives zero without reading the line.
  EXPECT_EQ(split_tokens(word, tok, 0), 0);
  EXPECT_EQ(split_tokens(word, tok, -1), 0);
}

TEST(file_store, parse_number_table) {
  struct row {
    const char* token;
    int base, max_digits;
    int rc;
    u32 value;
  } rows[] = {
      {"ff", 16, 8, 0, 255},         {"FF", 16, 8, 0, 255},
      {"0", 10, 1, 0, 0},            {"4294967295", 10, 10, 0, 0xFFFFFFFFu},
      {"ffffffff", 16, 8, 0, 0xFFFFFFFFu},
      {"", 10, 10, -1, 0},           {"4294967296", 10, 10, -1, 0},
      {"100000000", 16, 9, -1, 0},   {"12", 10, 1, -1, 0},
      {"+1", 10, 5, -1, 0},          {"-1", 10, 5, -1, 0},
      {" 1", 10, 5, -1, 0},          {"1 ", 10, 5, -1, 0},
      {"0x1", 16, 5, -1, 0},         {"a", 10, 5, -1, 0},
      {"g", 16, 5, -1, 0},           {"99999999999999999999", 10, 20, -1, 0},
  };
  for (const row& r : rows) {
    // The 12345 sentinel shows that a failed parse leaves the output untouched.
    u32 v = 12345;
    // The rows show that the number is strict: no sign, blank or "0x" prefix, at most max_digits
    // digits, both hex cases, and rejection of any value past 0xFFFFFFFF even when the digit count
    // fits.
    EXPECT_EQ(parse_number(r.token, r.base, r.max_digits, &v), r.rc) << r.token;
    EXPECT_EQ(v, r.rc == 0 ? r.value : 12345u) << r.token;
  }
}

TEST(file_store, hex_digit_value) {
  EXPECT_EQ(hex_digit_value('0'), 0);
  EXPECT_EQ(hex_digit_value('9'), 9);
  EXPECT_EQ(hex_digit_value('a'), 10);
  EXPECT_EQ(hex_digit_value('F'), 15);
  EXPECT_EQ(hex_digit_value('g'), -1);
  EXPECT_EQ(hex_digit_value('/'), -1);
  // A byte above 0x7F gives -1 like any other non-hex byte.
  EXPECT_EQ(hex_digit_value(0xE6), -1);
}
