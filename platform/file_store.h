// File and text helpers that every durable file of the game goes through:
// FNV-1a hashes, path joining, whole-file reads with a size limit, atomic
// saves through a temporary file, the "sum %08x" checksum line and the strict
// tokenizer and number parser the text readers share. Main thread only.
#pragma once
#include <cstdint>

#include "platform/base_types.h"

enum : u32 { FNV1A32_BASIS = 0x811C9DC5u, FNV1A32_PRIME = 16777619u };
enum : u64 { FNV1A64_BASIS = 0xCBF29CE484222325ull, FNV1A64_PRIME = 0x100000001B3ull };

// Size of every path buffer; a joined path that does not fit is refused.
enum { FILE_STORE_PATH_MAX = 1024 };

// Length of the checksum line "sum %08x\n".
enum { CHECKSUM_LINE_LEN = 13 };

u32 fnv1a32(const u8* data, u32 n);
// Continues a hash from state (start from FNV1A64_BASIS); ranges chain.
u64 fnv1a64(u64 state, const u8* data, u32 n);

// "%s/%s" with dir (NULL or "" means ".") and name; the snprintf result, so a
// result >= size means the path did not fit.
int path_join(char* out, u32 size, const char* dir, const char* name);

// Reads dir/name whole into buf, which must hold cap + 1 bytes; buf[count] = 0.
// Returns the byte count, -1 when the file does not exist, -2 for any other
// failure, including a file longer than cap (never read in part) and a path
// that does not fit (errno ENAMETOOLONG).
i32 read_whole_file(const char* dir, const char* name, u8* buf, u32 cap);

// Writes data to tmp_name, syncs it when asked, keeps the old final file under
// backup_name when one is given, renames the temporary file into place and
// syncs the directory when asked. 0 on success; -1 with errno of the failing
// call and, when err is given, a one-line text naming the files (names, not
// paths). The old final file is never lost and no temporary file is left.
int atomic_save(const char* dir, const char* final_name, const char* tmp_name,
                const char* backup_name, const u8* data, u32 len, int sync,
                char* err, u32 err_size);

// Syncs a directory; the result of close, or the negative result of open.
int fsync_dir(const char* dir);

// 1 when text starts with magic and its own line end ("\n" or "\r\n") and its
// last line is "sum " plus 8 hex digits (either case) equal to fnv1a32 of
// every byte before that line; one trailing line end is allowed.
int checksum_verify(const u8* text, u32 len, const char* magic);

// Appends "sum %08x\n" of the len bytes in buf, NUL-terminated. Returns
// len + 13; returns 0 and writes nothing when the line and its NUL do not fit
// in cap.
u32 checksum_append(char* buf, u32 len, u32 cap);

// Splits line in place on blanks and tabs into at most max tokens; the count.
int split_tokens(char* line, char** tokens, int max);

// Strict unsigned parse of a whole token in base 16 (0-9a-fA-F) or any other
// base as decimal; -1 for empty, foreign characters, more than max_digits
// characters or a value above 0xFFFFFFFF.
int parse_number(const char* token, int base, int max_digits, u32* out);

int hex_digit_value(int c);

// ---- Renames, removals and streamed writes in a directory --------------------
// All but file_exists make their file calls through os_files.

// 0, or -1 with errno (ENAMETOOLONG for a path that does not fit).
int file_rename(const char* dir, const char* from, const char* to);
int file_unlink(const char* dir, const char* name);
// 0 when dir/name exists, else -1 with errno (ENOENT when it does not).
int file_exists(const char* dir, const char* name);

// A file written piece by piece under a temporary name and renamed into
// place when finished, without sync or backup. The first failure is kept;
// finishing after one removes the temporary file.
struct file_writer {
  int fd;
  int err;  // errno of the first failed call, 0 while none
  char tmp_path[FILE_STORE_PATH_MAX];
  char final_path[FILE_STORE_PATH_MAX];
};
// 0, or -1 with errno when the temporary file cannot be created.
int file_writer_open(file_writer* w, const char* dir, const char* tmp_name, const char* final_name);
void file_writer_put(file_writer* w, const void* data, u32 n);
// Closes and renames: 0, or -1 with errno of the first failure and no
// temporary file left.
int file_writer_finish(file_writer* w);

// Reads path line by line into buf (cap bytes, NUL-terminated, without the
// "\n"); each(ctx, line) for every line, the last one even without a line
// end. 0 at the end of the file; each's first non-zero result; -1 when the
// file cannot be opened; -2 on a read error; FILE_LINE_TOO_LONG for a line
// of cap bytes or more.
enum { FILE_LINE_TOO_LONG = -3 };
int file_read_lines(const char* path, char* buf, u32 cap, int (*each)(void* ctx, char* line), void* ctx);

// atomic_save and fsync_dir make their file calls through os_files
// (platform/os_seam.h), where the save-fault harness can fail them.
