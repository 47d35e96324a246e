// The ways of running that only Windows has.
#ifndef BREVLIX_TEST_UTIL_WIN32_H_
#define BREVLIX_TEST_UTIL_WIN32_H_

#include <string>

#include "test_util.h"

// The path of the tool built beside the tests.
std::string toolPath();

// Runs `program` in `cwd` with `line` as its command line, word for word,
// and waits for its end; its streams are taken as runBrevlix takes them.
RunResult runCommandLine(const std::string& cwd, const std::string& program,
                         const std::wstring& line);

#endif  // BREVLIX_TEST_UTIL_WIN32_H_
