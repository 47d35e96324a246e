// brevlix: lists the titles of Norton Guides database files.
//
// Each file specification on the command line, or "*.ng" when there is
// none, is expanded into the ordinary files that match it, and each of them
// gets a line: its name and the title from its header, or a note that it is
// no guide. The number of guides listed, at most 100, is the exit status.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dosdir.h"
#include "guide_header.h"
#include "readahead.h"
#include "terminal.h"
#ifdef _WIN32
#include "command_line-win32.h"
#endif

namespace {

constexpr char kBannerTitle[] = "Brevlix - Norton Guides database title reader";
constexpr char kBannerVersion[] = "Version 1.00 - released 8/26/94";
constexpr char kBannerRights[] =
    "Copyright (c) The Brevlix developers. Released under the MIT License.";

constexpr char kDefaultSpec[] = "*.ng";
constexpr char kDefaultExt[] = ".ng";

constexpr long kMaxStatus = 100;
// No count of guides gives this status: the list could not be written, or a
// directory could not be read to its end.
constexpr int kErrorStatus = 255;

// Redirected, the list goes out in blocks of this size. On DOS the program,
// its data and its stack share one 64 KiB segment.
#ifdef BREVLIX_DOS
constexpr size_t kListBufferSize = 32 * 1024;
#else
constexpr size_t kListBufferSize = 64 * 1024;
#endif
char listBuffer[kListBufferSize];

bool listToTerminal = false;
bool directoryUnread = false;

// The list on the standard output. Its first failed write ends the run:
// from then on the run searches no further and opens no further file,
// since nothing it finds could be listed, and says why at its end.
class List {
 public:
  // Writes one line, shown at once on a terminal.
  static void writeLine(const char* bytes, size_t length) {
    errno = 0;
    int written;
    if (listToTerminal)
      written = writeToTerminal(stdout, bytes, length);
    else
      written = fwrite(bytes, 1, length, stdout) == length ? 0 : EOF;
    // Not every C runtime says so in the result of the call.
    note(ferror(stdout) ? EOF : written);
  }
  // Writes out what the list holds so far.
  static void flush() {
    errno = 0;
    note(fflush(stdout) == EOF || ferror(stdout) ? EOF : 0);
  }
  // Some file systems report a failed write only when the file is closed;
  // a standard output that was closed from the start has nothing to
  // report.
  static void close() {
    flush();
    errno = 0;
    if (fclose(stdout) != 0 && errno != EBADF)
      note(EOF);
  }
  static bool failed() { return error_ != 0; }
  static int error() { return error_; }

 private:
  // Takes the result of a write, made with errno cleared first so that a
  // reason left by an earlier call is not taken for its own. A stream's
  // error flag can be set with errno left at 0.
  static void note(int result) {
    if (result < 0 && error_ == 0)
      error_ = errno != 0 ? errno : EIO;
  }
  static inline int error_ = 0;  // the first failure to write the list
};

// Names are padded to this many columns.
constexpr size_t kNameColumns = 12;

// A name or title as the list shows it: on a terminal as terminal.h says,
// in `scratch`; elsewhere the bytes as read, one column each.
ShownText shownText(const char* text, size_t length, char* scratch,
                    ShownText (*show)(const char*, size_t, char*)) {
  if (!listToTerminal)
    return {text, length, length};
  return show(text, length, scratch);
}

constexpr char kNotGuideNote[] = " is not a Norton Guides file!";
constexpr char kTitleArrow[] = " -> ";

// One line of the list, put together and then written in one piece: a
// formatted print of its parts costs several times more.
class ListLine {
 public:
  void add(const char* bytes, size_t length) {
    memcpy(bytes_ + length_, bytes, length);
    length_ += length;
  }
  template <size_t N>
  void add(const char (&text)[N]) {
    add(text, N - 1);
  }
  void pad(size_t count) {
    memset(bytes_ + length_, ' ', count);
    length_ += count;
  }
  void write() { List::writeLine(bytes_, length_); }

 private:
  static constexpr size_t kSize =
      kFoundNameSize * kShownBytesPerByte +
      std::max(sizeof kNotGuideNote + sizeof kLineEnd,
               kNameColumns + sizeof kTitleArrow +
                   kTitleSize * kShownBytesPerByte + sizeof kLineEnd);
  char bytes_[kSize];
  size_t length_ = 0;
};

// Says that the directory of a specification could not be read to its end,
// after the part of the list that was found in it.
void reportUnreadDirectory(const char* drive, const char* dir, int error) {
  List::flush();
  const char* shownDir = *drive == '\0' && *dir == '\0' ? "." : dir;
  fprintf(stderr, "brevlix: cannot read %s%s: %s\n", drive, shownDir,
          strerror(error));
  directoryUnread = true;
}

// Prints the line of a found file, whose header was read: its name and
// title when it is a guide, a note that it is none otherwise, nothing when
// it could not be opened or read. Returns 1 for a guide, 0 otherwise.
int GetTitle(const FoundFile& found) {
  const char* header = found.header;
  const ssize_t length = found.length;
  if (length < 0)
    return 0;

  char nameScratch[kFoundNameSize * kShownBytesPerByte];
  ShownText shownName = shownText(
      found.name, strnlen(found.name, kFoundNameSize), nameScratch,
      showName);
  ListLine line;
  line.add(shownName.bytes, shownName.length);
  if (!isGuide(header, length)) {
    line.add(kNotGuideNote);
    line.add(kLineEnd);
    line.write();
    return 0;
  }

  char title[kTitleSize];
  size_t titleLength = titleOf(header, length, title);
  char titleScratch[kTitleSize * kShownBytesPerByte];
  ShownText shownTitle =
      shownText(title, titleLength, titleScratch, showTitle);
  line.pad(kNameColumns - std::min(shownName.columns, kNameColumns));
  line.add(kTitleArrow);
  line.add(shownTitle.bytes, shownTitle.length);
  line.add(kLineEnd);
  line.write();
  return 1;
}

// Lists the files of the search whose headers have been read, and with
// `all` every file it has taken, adding its guides to `count`, until the
// list fails.
void listFiles(bool all, long& count) {
  const FoundFile* file;
  while (!List::failed() && (file = nextRead(all)) != nullptr)
    count += GetTitle(*file);
}

// Lists the files that match one file specification and returns how many
// of them are guides.
long readNGfile(const char* spec) {
  char drive[kHostLimits.drive];
  char dir[kHostLimits.dir];
  char name[kHostLimits.name];
  char ext[kHostLimits.ext];
  int flags = fnsplit(spec, drive, dir, name, ext);
  // A part too long for this system names no file here; cut, it could name
  // another one. DOS takes a cut part for the whole, as it cuts it itself.
  if ((flags & kCut) && kCutSpecFindsNothing)
    return 0;
  if (!(flags & kExtension))
    memcpy(ext, kDefaultExt, sizeof kDefaultExt);

  char pattern[kHostLimits.path];
  if (!fnmerge(pattern, sizeof pattern, drive, dir, name, ext))
    return 0;

  long count = 0;
  ffblk record;
  char path[kHostLimits.path];
  // Each file found is taken, and what has been read is listed; once the
  // search has found all, the rest.
  beginReadAhead(drive, dir);
  for (int status = findfirst(pattern, &record, 0);;
       status = findnext(&record)) {
    const bool found = status == 0;
    // The found name follows the specification's drive and directory byte
    // for byte: it is the name of the file as the file system holds it.
    if (found &&
        fnmerge(path, sizeof path, drive, dir, record.ff_name, nullptr))
      readAhead(record, path);
    listFiles(!found, count);
    if (!found || List::failed())
      break;
  }
  endReadAhead();
  if (!List::failed() && record.ff_error != 0)
    reportUnreadDirectory(drive, dir, record.ff_error);
  return count;
}

}  // namespace

int main(int argc, char* argv[]) {
#ifdef _WIN32
  // The C run time splits the command line by Microsoft's rule, not DOS's.
  const CommandArguments command = commandArguments();
  argc = command.count;
  argv = command.values;
#endif
  fprintf(stderr, "\n%s\n", kBannerTitle);
  fprintf(stderr, "%s\n", kBannerVersion);
  fprintf(stderr, "%s\n", kBannerRights);

  // On a terminal each line shows at once (List::writeLine).
  listToTerminal = isTerminal(stdout);
  if (listToTerminal)
    startTerminal();
  setBinaryMode(stdout);
  setvbuf(stdout, listBuffer, _IOFBF, sizeof listBuffer);

  long total = 0;
  if (argc <= 1) {
    total = readNGfile(kDefaultSpec);
  } else {
    // A null argument names no file (on Windows, one that the ANSI code
    // page cannot hold).
    for (int i = 1; i < argc && !List::failed(); ++i)
      if (argv[i] != nullptr)
        total += readNGfile(argv[i]);
  }

  // The list stands before the summary even where both streams meet.
  List::close();
  if (List::failed())
    fprintf(stderr, "brevlix: cannot write the list: %s\n",
            strerror(List::error()));

  if (total == 0)
    fprintf(stderr, "\nNo NG database files found\n");
  else
    fprintf(stderr, "\n%ld NG database files found\n", total);

  if (List::failed() || directoryUnread)
    return kErrorStatus;
  return static_cast<int>(std::min(total, kMaxStatus));
}
