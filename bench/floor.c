/* The floor: the least work that gives brevlix's output when it is called
 * with no arguments, for "*.ng" in the current directory, or with one
 * argument, a directory followed by "/" and "*.ng", with the list
 * redirected.
 *
 * The directory listing's entry type stands in for a stat, the name is
 * matched before anything else is asked of an entry, and a guide costs one
 * openat, one pread of its 136-byte header and one close. The list goes out
 * in blocks of 64 KiB. Its output (both streams and the exit status) is
 * brevlix's, byte for byte; the benchmark checks that on every workload.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define TITLE_OFFSET 8
#define TITLE_SIZE 128
#define HEADER_SIZE (TITLE_OFFSET + TITLE_SIZE)
#define NAME_COLUMNS 12
#define MAX_STATUS 100
#define USAGE_STATUS 2

static const char pattern_tail[] = "/*.ng";

static const char banner[] =
    "\nBrevlix - Norton Guides database title reader\n"
    "Version 1.00 - released 8/26/94\n"
    "Copyright (c) The Brevlix developers. Released under the MIT License.\n";
static const char untitled[] = "<UNTITLED>";

static char out[64 * 1024];
static size_t used;
static int failed;

static void write_all(int fd, const char *data, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, length);
    if (n < 0) {
      failed = 1;
      return;
    }
    data += n;
    length -= (size_t)n;
  }
}

static void flush_out(void) {
  write_all(STDOUT_FILENO, out, used);
  used = 0;
}

/* A line is at most a name, a title and a few characters: it always fits. */
static void put(const char *text, size_t length) {
  if (length > sizeof out - used)
    flush_out();
  memcpy(out + used, text, length);
  used += length;
}

/* Whether a name matches "*.ng": what follows its last '.' is "ng" in any
 * case. Names beginning with '.' are hidden and never get here. */
static int matches(const char *name) {
  const char *dot = strrchr(name, '.');
  return dot != NULL && (dot[1] | 0x20) == 'n' && (dot[2] | 0x20) == 'g' &&
         dot[3] == '\0';
}

static int is_regular(int dir, const struct dirent *entry) {
  struct stat st;
  if (entry->d_type == DT_REG)
    return 1;
  if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
    return 0;
  return fstatat(dir, entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

/* Lists one found file; returns 1 for a guide. */
static int list(int dir, const char *name) {
  char header[HEADER_SIZE];
  char title[TITLE_SIZE];
  static const char spaces[NAME_COLUMNS] = "            ";
  size_t name_length = strlen(name);
  size_t got, read, title_length;
  ssize_t n;
  int fd = openat(dir, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return 0;
  n = pread(fd, header, sizeof header, 0);
  close(fd);
  got = n > 0 ? (size_t)n : 0;

  put(name, name_length);
  if (got < 3 || (memcmp(header, "NG", 3) != 0 && memcmp(header, "EH", 3) != 0)) {
    put(" is not a Norton Guides file!\n", 30);
    return 0;
  }
  memcpy(title, untitled, sizeof untitled);
  read = got > TITLE_OFFSET ? got - TITLE_OFFSET : 0;
  memcpy(title, header + TITLE_OFFSET, read);
  title_length = strnlen(title, read > sizeof untitled ? read : sizeof untitled);
  if (name_length < NAME_COLUMNS)
    put(spaces, NAME_COLUMNS - name_length);
  put(" -> ", 4);
  put(title, title_length);
  put("\n", 1);
  return 1;
}

/* The directory that `spec`, a directory followed by pattern_tail, names,
 * in `out`; 0 when the argument is of another form or too long. */
static int directory_of(const char *spec, char *out, size_t size) {
  size_t length = strlen(spec);
  size_t tail = sizeof pattern_tail - 1;
  if (length <= tail || length - tail >= size ||
      strcmp(spec + length - tail, pattern_tail) != 0)
    return 0;
  memcpy(out, spec, length - tail);
  out[length - tail] = '\0';
  return 1;
}

int main(int argc, char *argv[]) {
  char summary[64];
  char path[4096] = ".";
  long total = 0;
  DIR *dir;
  const struct dirent *entry;

  if (argc > 2 || (argc == 2 && !directory_of(argv[1], path, sizeof path))) {
    fprintf(stderr, "usage: floor [DIR/*.ng]\n");
    return USAGE_STATUS;
  }
  write_all(STDERR_FILENO, banner, sizeof banner - 1);
  dir = opendir(path);
  if (dir != NULL) {
    while ((entry = readdir(dir)) != NULL) {
      if (entry->d_name[0] != '.' && matches(entry->d_name) &&
          is_regular(dirfd(dir), entry))
        total += list(dirfd(dir), entry->d_name);
    }
    closedir(dir);
  }
  flush_out();
  /* The benchmark writes the list to files that take it whole. */
  if (failed)
    return 255;
  if (total == 0)
    snprintf(summary, sizeof summary, "\nNo NG database files found\n");
  else
    snprintf(summary, sizeof summary, "\n%ld NG database files found\n", total);
  write_all(STDERR_FILENO, summary, strlen(summary));
  return total < MAX_STATUS ? (int)total : MAX_STATUS;
}
