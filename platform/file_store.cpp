/*
 * Provides the game's file primitives: FNV-1a hashing, bounded dir/name joining, whole-file and
 * line-by-line reading, a checksum trailer line, and strict token and number parsing. Writes never
 * go straight to the final name: atomic_save and file_writer put data under a temporary name
 * created with O_EXCL and O_NOFOLLOW, then rename it over the final file. On failure they remove
 * the temporary file and return -1 with the failing call's errno. Every path first passes
 * path_fits, so a name that would be cut fails with ENAMETOOLONG. A file_writer is used as open,
 * any number of puts, then finish.
 */
#include "platform/file_store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/os_seam.h"

// Each byte is XORed in, then the hash is multiplied by the prime, wrapping modulo 2^32; n 0
// returns FNV1A32_BASIS.
u32 fnv1a32(const u8* data, u32 n) {
  u32 h = FNV1A32_BASIS;
  for (u32 i = 0; i < n; i++) h = (h ^ data[i]) * FNV1A32_PRIME;
  return h;
}

// No basis is applied here, so fnv1a64(fnv1a64(FNV1A64_BASIS, a, na), b, nb) equals the hash of a
// followed by b.
u64 fnv1a64(u64 state, const u8* data, u32 n) {
  for (u32 i = 0; i < n; i++) state = (state ^ data[i]) * FNV1A64_PRIME;
  return state;
}

static const char* dir_or_dot(const char* dir) { return (dir && dir[0]) ? dir : "."; }

int path_join(char* out, u32 size, const char* dir, const char* name) {
  return snprintf(out, size, "%s/%s", dir_or_dot(dir), name);
}

// A path cut short would name some other file, so it is never used.
static int path_fits(char* out, const char* dir, const char* name) {
  int n = path_join(out, FILE_STORE_PATH_MAX, dir, name);
  // n equal to FILE_STORE_PATH_MAX already means the last character was dropped for the
  // terminator.
  return n >= 0 && n < FILE_STORE_PATH_MAX;
}

// After reading up to cap bytes, one more byte is probed: anything but EOF means the file is
// longer than cap, and the call fails instead of returning a prefix. With cap 100, a 101-byte file
// returns -2.
i32 read_whole_file(const char* dir, const char* name, u8* buf, u32 cap) {
  char path[FILE_STORE_PATH_MAX];
  if (!path_fits(path, dir, name)) {
    errno = ENAMETOOLONG;
    return -2;
  }
  FILE* f = fopen(path, "rbe");
  if (!f) return errno == ENOENT ? -1 : -2;
  size_t got = fread(buf, 1, cap, f);
  int bad = ferror(f);
  // ferror is checked both before and after getc, so a read error in either call fails.
  int more = getc(f);
  if (!bad && ferror(f)) bad = 1;
  fclose(f);
  if (bad || more != EOF) return -2;
  buf[got] = 0;
  return (i32)got;
}

static void fail_text(char* err, u32 err_size, const char* what, const char* a, const char* b) {
  if (!err || err_size == 0) return;
  if (b)
    snprintf(err, err_size, "%s %s to %s", what, a, b);
  else
    snprintf(err, err_size, "%s %s", what, a);
}

// A failed save leaves no temporary file behind; errno is the failed call's
// (e), restored after the clean-up and the text.
static int save_failed(int fd, const char* tmp_path, int e, char* err, u32 err_size, const char* what,
                       const char* a, const char* b) {
  // The temporary name is unlinked in every failure case, including a failed open.
  if (fd >= 0) os_files.close(fd);
  os_files.unlink(tmp_path);
  fail_text(err, err_size, what, a, b);
  errno = e;
  return -1;
}

// Order: write the whole temporary file, sync it if asked, close it, move the old final file to
// the backup name, rename the temporary file into place, then sync the directory if asked.
int atomic_save(const char* dir, const char* final_name, const char* tmp_name,
                const char* backup_name, const u8* data, u32 len, int sync,
                char* err, u32 err_size) {
  char final_path[FILE_STORE_PATH_MAX], tmp_path[FILE_STORE_PATH_MAX],
      backup_path[FILE_STORE_PATH_MAX];
  if (!path_fits(final_path, dir, final_name) || !path_fits(tmp_path, dir, tmp_name) ||
      (backup_name && !path_fits(backup_path, dir, backup_name))) {
    fail_text(err, err_size, "path too long for", final_name, nullptr);
    errno = ENAMETOOLONG;
    return -1;
  }

  // Whatever sits at the temporary name (a stale file, or a link planted to
  // redirect the write) is removed, and the file is created afresh without
  // following links.
  os_files.unlink(tmp_path);
  int fd = os_files.open(tmp_path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return save_failed(-1, tmp_path, errno, err, err_size, "open", tmp_name, nullptr);

  u32 done = 0;
  int write_errno = 0;
  // Partial writes continue from done, so 10000 bytes accepted 4096 at a time take three calls.
  while (done < len) {
    ssize_t n = os_files.write(fd, data + done, len - done);
    if (n <= 0) {
      // A write that makes no progress without an error is still a failure.
      write_errno = n == 0 ? EIO : errno;
      break;
    }
    done += (u32)n;
  }
  if (done < len) return save_failed(fd, tmp_path, write_errno, err, err_size, "write", tmp_name, nullptr);

  if (sync && os_files.fsync(fd) != 0) return save_failed(fd, tmp_path, errno, err, err_size, "fsync", tmp_name, nullptr);

  // The result of close is checked, because a close can be the call that reports a failed write.
  if (os_files.close(fd) != 0) return save_failed(-1, tmp_path, errno, err, err_size, "close", tmp_name, nullptr);

  int backed_up = 0;
  if (backup_name) {
    if (os_files.rename(final_path, backup_path) == 0) {
      backed_up = 1;
    } else if (errno != ENOENT) {
      return save_failed(-1, tmp_path, errno, err, err_size, "rename", final_name, backup_name);
    }
  }

  if (os_files.rename(tmp_path, final_path) != 0) {
    // errno is taken before the backup is moved back, since that rename may change it. The
    // move-back's own result is not checked.
    int e = errno;
    if (backed_up) os_files.rename(backup_path, final_path);
    return save_failed(-1, tmp_path, e, err, err_size, "rename", tmp_name, final_name);
  }

  // The directory sync's result is ignored; the new file is already in place.
  if (sync) fsync_dir(dir);
  return 0;
}

int fsync_dir(const char* dir) {
  // The result of fsync is discarded; only close's result, or the negative fd, is returned.
  int fd = os_files.open(dir_or_dot(dir), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return fd;
  os_files.fsync(fd);
  return os_files.close(fd);
}

// ---- Renames, removals and streamed writes -------------------------------------

int file_rename(const char* dir, const char* from, const char* to) {
  char a[FILE_STORE_PATH_MAX], b[FILE_STORE_PATH_MAX];
  if (!path_fits(a, dir, from) || !path_fits(b, dir, to)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  return os_files.rename(a, b);
}

int file_unlink(const char* dir, const char* name) {
  char path[FILE_STORE_PATH_MAX];
  if (!path_fits(path, dir, name)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  return os_files.unlink(path);
}

int file_exists(const char* dir, const char* name) {
  char path[FILE_STORE_PATH_MAX];
  if (!path_fits(path, dir, name)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  // Uses access directly, not os_files.
  return access(path, F_OK);
}

int file_writer_open(file_writer* w, const char* dir, const char* tmp_name, const char* final_name) {
  // fd and err are set before the path check, so a writer refused for length still has fd -1.
  w->fd = -1;
  w->err = 0;
  if (!path_fits(w->tmp_path, dir, tmp_name) || !path_fits(w->final_path, dir, final_name)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  // As in atomic_save: whatever sits at the temporary name goes, and the
  // file is created afresh without following links.
  os_files.unlink(w->tmp_path);
  w->fd = os_files.open(w->tmp_path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (w->fd < 0) {
    // errno from the failed open is kept across the clean-up unlink.
    int e = errno;
    os_files.unlink(w->tmp_path);
    errno = e;
    return -1;
  }
  return 0;
}

void file_writer_put(file_writer* w, const void* data, u32 n) {
  const u8* p = (const u8*)data;
  // Once err is set, this and every later put writes nothing, so the caller checks once at finish.
  while (!w->err && n > 0) {
    ssize_t got = os_files.write(w->fd, p, n);
    if (got <= 0) {
      w->err = got == 0 ? EIO : errno;
      break;
    }
    p += got;
    n -= (u32)got;
  }
}

int file_writer_finish(file_writer* w) {
  // Close always runs; its error is kept only when no write failed. The rename happens only when
  // nothing failed.
  if (os_files.close(w->fd) != 0 && !w->err) w->err = errno;
  w->fd = -1;
  if (!w->err && os_files.rename(w->tmp_path, w->final_path) != 0) w->err = errno;
  if (!w->err) return 0;
  int e = w->err;
  os_files.unlink(w->tmp_path);
  errno = e;
  return -1;
}

// A line is delivered at '\n', or at EOF when non-empty, so "a\nb" gives "a" and "b", "a\n" gives
// only "a", and an empty middle line is delivered as "".
int file_read_lines(const char* path, char* buf, u32 cap, int (*each)(void* ctx, char* line), void* ctx) {
  FILE* f = fopen(path, "rbe");
  if (!f) return -1;
  int result = 0;
  u32 len = 0;
  for (;;) {
    int c = getc(f);
    if (c == EOF || c == '\n') {
      if (c == EOF && len == 0) break;
      buf[len] = 0;
      len = 0;
      result = each(ctx, buf);
      if (result != 0 || c == EOF) break;
      continue;
    }
    // A line may hold cap - 1 characters plus its NUL: with cap 8, seven characters pass and the
    // eighth fails.
    if (len + 1 >= cap) {
      result = FILE_LINE_TOO_LONG;
      break;
    }
    buf[len++] = (char)c;
  }
  // A read error is reported only when no other result stopped the loop.
  if (result == 0 && ferror(f)) result = -2;
  fclose(f);
  return result;
}

int hex_digit_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int checksum_verify(const u8* text, u32 len, const char* magic) {
  u32 mlen = (u32)strlen(magic);
  if (len <= mlen || memcmp(text, magic, mlen) != 0) return 0;
  // For "M\nsum 0123abcd\n" (len 15), body is 2, end becomes 14 and line is 2, so fnv1a32 of "M\n"
  // must equal 0x0123abcd.
  u32 body = mlen;  // first byte after the magic line's end
  if (text[mlen] == '\n') {
    body = mlen + 1;
  } else if (text[mlen] == '\r' && mlen + 1 < len && text[mlen + 1] == '\n') {
    body = mlen + 2;
  } else {
    return 0;
  }

  u32 end = len;
  if (end >= 2 && text[end - 2] == '\r' && text[end - 1] == '\n')
    end -= 2;
  else if (text[end - 1] == '\n' || text[end - 1] == '\r')
    end -= 1;
  if (end == 0) return 0;

  u32 line = end;
  while (line > 0 && text[line - 1] != '\n') line--;
  // The sum line comes after the magic line, never inside it.
  if (line < body) return 0;
  // Exactly 12 characters: "sum " and 8 hex digits, with nothing after them.
  if (end - line != 12 || memcmp(text + line, "sum ", 4) != 0) return 0;
  u32 want = 0;
  for (u32 i = 0; i < 8; i++) {
    int d = hex_digit_value(text[line + 4 + i]);
    if (d < 0) return 0;
    want = (want << 4) | (u32)d;
  }
  // The hash covers every byte before the sum line, including the magic line and its line end.
  return fnv1a32(text, line) == want;
}

u32 checksum_append(char* buf, u32 len, u32 cap) {
  // cap < len is tested first so cap - len cannot wrap. Fourteen free bytes are needed: with len
  // 100, cap 114 returns 113 and cap 113 returns 0.
  if (cap < len || cap - len < CHECKSUM_LINE_LEN + 1) return 0;
  u32 h = fnv1a32((const u8*)buf, len);
  snprintf(buf + len, cap - len, "sum %08x\n", h);
  return len + CHECKSUM_LINE_LEN;
}

int split_tokens(char* line, char** tokens, int max) {
  int count = 0;
  char* save = nullptr;
  char* from = line;
  // Runs of blanks and tabs count as one separator. After max tokens the rest of the line is left
  // unsplit and uncounted.
  while (count < max) {
    char* tok = strtok_r(from, " \t", &save);
    if (!tok) break;
    tokens[count++] = tok;
    from = nullptr;
  }
  return count;
}

int parse_number(const char* token, int base, int max_digits, u32* out) {
  int hex = base == 16;
  u64 value = 0;
  int n = 0;
  for (const unsigned char* p = (const unsigned char*)token; *p; p++, n++) {
    // max_digits counts every character, leading zeros included.
    if (n >= max_digits) return -1;
    int d = hex ? hex_digit_value(*p) : (*p >= '0' && *p <= '9' ? *p - '0' : -1);
    if (d < 0) return -1;
    value = value * (hex ? 16u : 10u) + (u32)d;
    // The value is checked after each digit, so base 10 "4294967296" returns -1 before the u64
    // could wrap. A sign such as "+5" is a foreign character, and *out is written only on success.
    if (value > 0xFFFFFFFFull) return -1;
  }
  if (n == 0) return -1;
  *out = (u32)value;
  return 0;
}
