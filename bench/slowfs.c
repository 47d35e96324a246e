/* A slow file system: a passthrough to a directory that waits a fixed time
 * in each open, read and release of a file, as a network share waits for
 * its server. The benchmark and the tests of reading ahead mount it.
 *
 *   slowfs SOURCE MOUNTPOINT [-o delay=US,spread=N,log=FILE] [FUSE options]
 *
 * delay   microseconds each open, read and release waits (default 1000)
 * spread  a file waits delay times 1 to N, by a hash of its name, so that
 *         reads started in one order end in another (default 1)
 * log     a file that gets a line per open and per read of a file, "open"
 *         or "read", the opens and reads then in progress (this one
 *         included) and the name, and one per failed write, "write" and
 *         the name
 *
 * A file whose name begins with "unreadable" cannot be opened (EACCES),
 * and one whose name begins with "badread" opens but cannot be read (EIO):
 * a listing on this file system shows where such files' lines go. Every
 * write to a file whose name begins with "full" fails (ENOSPC), as on a
 * full disk: the log shows which files were opened after it.
 * Reads go to the source each time (direct I/O), as no page cache stands
 * between a program and such a server. Names and attributes are kept for
 * a minute, as a network client keeps them.
 */
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <pthread.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#define DEFAULT_DELAY_US 1000
#define CACHE_SECONDS 60.0
/* Requests the kernel may have outstanding in the background (release). */
#define MAX_BACKGROUND 1024

static const char unreadable_prefix[] = "unreadable";
static const char badread_prefix[] = "badread";
static const char full_prefix[] = "full";

struct options {
  char *source;
  unsigned delay;
  unsigned spread;
  char *log;
};

static struct options options = {NULL, DEFAULT_DELAY_US, 1, NULL};
static int log_fd = -1;
/* Opens and reads in progress. */
static int in_progress;
static pthread_mutex_t in_progress_lock = PTHREAD_MUTEX_INITIALIZER;

static const struct fuse_opt option_table[] = {
    {"delay=%u", offsetof(struct options, delay), 0},
    {"spread=%u", offsetof(struct options, spread), 0},
    {"log=%s", offsetof(struct options, log), 0},
    FUSE_OPT_END};

static const char *base_name(const char *path) {
  const char *slash = strrchr(path, '/');
  return slash != NULL ? slash + 1 : path;
}

static int starts_with(const char *text, const char *prefix) {
  return strncmp(text, prefix, strlen(prefix)) == 0;
}

/* Waits the delay that the file at `path` takes per operation. */
static void wait_for_server(const char *path) {
  const char *name = base_name(path);
  unsigned hash = 2166136261u;
  for (; *name != '\0'; ++name)
    hash = (hash ^ (unsigned char)*name) * 16777619u;
  unsigned long us = (unsigned long)options.delay *
                     (1 + (options.spread > 1 ? hash % options.spread : 0));
  struct timespec wait = {(time_t)(us / 1000000), (long)(us % 1000000) * 1000};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

static int source_path(const char *path, char *out) {
  int n = snprintf(out, PATH_MAX, "%s%s", options.source, path);
  return n >= 0 && n < PATH_MAX ? 0 : -ENAMETOOLONG;
}

/* One line of the log, written whole. */
static void log_line(const char *what, const char *path) {
  if (log_fd < 0)
    return;
  char line[PATH_MAX + 32];
  int n = snprintf(line, sizeof line, "%s %s\n", what, base_name(path));
  if (n > 0 && write(log_fd, line, (size_t)n) < 0)
    perror("slowfs: log");
}

static void *slow_init(struct fuse_conn_info *conn, struct fuse_config *cfg) {
  conn->max_background = MAX_BACKGROUND;
  conn->congestion_threshold = MAX_BACKGROUND;
  cfg->entry_timeout = CACHE_SECONDS;
  cfg->attr_timeout = CACHE_SECONDS;
  cfg->negative_timeout = CACHE_SECONDS;
  cfg->direct_io = 1;
  return NULL;
}

static int slow_getattr(const char *path, struct stat *st,
                        struct fuse_file_info *fi) {
  (void)fi;
  char real[PATH_MAX];
  int error = source_path(path, real);
  if (error != 0)
    return error;
  return lstat(real, st) == 0 ? 0 : -errno;
}

static int slow_readlink(const char *path, char *buffer, size_t size) {
  char real[PATH_MAX];
  int error = source_path(path, real);
  if (error != 0)
    return error;
  ssize_t n = readlink(real, buffer, size - 1);
  if (n < 0)
    return -errno;
  buffer[n] = '\0';
  return 0;
}

static int slow_readdir(const char *path, void *buffer, fuse_fill_dir_t fill,
                        off_t offset, struct fuse_file_info *fi,
                        enum fuse_readdir_flags flags) {
  (void)offset;
  (void)fi;
  (void)flags;
  char real[PATH_MAX];
  int error = source_path(path, real);
  if (error != 0)
    return error;
  DIR *dir = opendir(real);
  if (dir == NULL)
    return -errno;
  const struct dirent *entry;
  while ((entry = readdir(dir)) != NULL) {
    struct stat st;
    memset(&st, 0, sizeof st);
    st.st_ino = entry->d_ino;
    st.st_mode = DTTOIF(entry->d_type);
    if (fill(buffer, entry->d_name, &st, 0, 0) != 0)
      break;
  }
  closedir(dir);
  return 0;
}

/* Counts an open or a read in progress, `change` 1 at its start and -1 at
 * its end; logs its start as `what`. */
static void count_in_progress(const char *what, const char *path, int change) {
  pthread_mutex_lock(&in_progress_lock);
  in_progress += change;
  int now = in_progress;
  pthread_mutex_unlock(&in_progress_lock);
  if (change > 0) {
    char line[32];
    snprintf(line, sizeof line, "%s %d", what, now);
    log_line(line, path);
  }
}

static int slow_open(const char *path, struct fuse_file_info *fi) {
  count_in_progress("open", path, 1);
  wait_for_server(path);
  int result = 0;
  char real[PATH_MAX];
  if (starts_with(base_name(path), unreadable_prefix)) {
    result = -EACCES;
  } else if ((result = source_path(path, real)) == 0) {
    int fd = open(real, fi->flags & ~O_NOFOLLOW);
    if (fd < 0)
      result = -errno;
    else
      fi->fh = (uint64_t)fd;
  }
  count_in_progress("open", path, -1);
  return result;
}

static int slow_read(const char *path, char *buffer, size_t size,
                     off_t offset, struct fuse_file_info *fi) {
  count_in_progress("read", path, 1);
  wait_for_server(path);
  ssize_t n = starts_with(base_name(path), badread_prefix)
                  ? (errno = EIO, -1)
                  : pread((int)fi->fh, buffer, size, offset);
  int result = n >= 0 ? (int)n : -errno;
  count_in_progress("read", path, -1);
  return result;
}

static int slow_write(const char *path, const char *buffer, size_t size,
                      off_t offset, struct fuse_file_info *fi) {
  if (starts_with(base_name(path), full_prefix)) {
    log_line("write", path);
    return -ENOSPC;
  }
  ssize_t n = pwrite((int)fi->fh, buffer, size, offset);
  return n >= 0 ? (int)n : -errno;
}

static int slow_release(const char *path, struct fuse_file_info *fi) {
  wait_for_server(path);
  close((int)fi->fh);
  return 0;
}

static const struct fuse_operations operations = {
    .init = slow_init,
    .getattr = slow_getattr,
    .readlink = slow_readlink,
    .readdir = slow_readdir,
    .open = slow_open,
    .read = slow_read,
    .write = slow_write,
    .release = slow_release,
};

int main(int argc, char *argv[]) {
  struct fuse_args args = FUSE_ARGS_INIT(argc, argv);
  if (fuse_opt_parse(&args, &options, option_table, NULL) != 0)
    return 1;
  /* The first argument that is no option is the source. */
  for (int i = 1; i < args.argc; ++i) {
    if (args.argv[i][0] != '-' &&
        (i == 1 || strcmp(args.argv[i - 1], "-o") != 0)) {
      options.source = realpath(args.argv[i], NULL);
      if (options.source == NULL) {
        perror(args.argv[i]);
        return 1;
      }
      for (int j = i; j + 1 < args.argc; ++j)
        args.argv[j] = args.argv[j + 1];
      --args.argc;
      break;
    }
  }
  if (options.source == NULL || options.spread == 0) {
    fprintf(stderr,
            "usage: slowfs SOURCE MOUNTPOINT "
            "[-o delay=US,spread=N,log=FILE]\n");
    return 1;
  }
  if (options.log != NULL) {
    log_fd = open(options.log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log_fd < 0) {
      perror(options.log);
      return 1;
    }
  }
  return fuse_main(args.argc, args.argv, &operations, NULL);
}
