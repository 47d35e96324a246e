// brevlix.exe's arguments, split from its command line as DOS splits a
// command tail: blanks separate them, double quotes make one argument of
// what they enclose, and a backslash is always a path separator. The C run
// time splits by Microsoft's rule instead, where a backslash before a quote
// escapes it: there the quoted directory "C:\My Guides\"* would become
// C:\My Guides"* and name nothing.
#ifndef BREVLIX_COMMAND_LINE_WIN32_H_
#define BREVLIX_COMMAND_LINE_WIN32_H_

// A program's arguments, its own path first, as main takes them.
struct CommandArguments {
  int count;
  char** values;
};

// Splits `line`, a command line as Windows gives it, into buffers of its
// own, which the next call reuses. The program's path comes first: the C
// run time ends it by the same rule, so that a quoted path may hold
// blanks. Each argument is in the ANSI code page, the one the search uses;
// one that code page cannot hold exactly is a null pointer, as no file
// found there could match it.
CommandArguments splitCommandLine(const wchar_t* line);

// The arguments of this process's own command line.
CommandArguments commandArguments();

#endif  // BREVLIX_COMMAND_LINE_WIN32_H_
