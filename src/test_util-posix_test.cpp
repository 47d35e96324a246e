// Tests of what the helpers make of a test that cannot run (on POSIX
// systems, which set environment variables through setenv).
#include "test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Sets the environment variable CI, or unsets it, for the life of the
// object, and puts it back as it was.
class CiSetting {
 public:
  explicit CiSetting(bool inCi) {
    const char* value = getenv("CI");
    wasSet_ = value != nullptr;
    if (wasSet_)
      saved_ = value;
    if (inCi)
      setenv("CI", "1", 1);
    else
      unsetenv("CI");
  }
  ~CiSetting() {
    if (wasSet_)
      setenv("CI", saved_.c_str(), 1);
    else
      unsetenv("CI");
  }
  CiSetting(const CiSetting&) = delete;
  CiSetting& operator=(const CiSetting&) = delete;

 private:
  std::string saved_;
  bool wasSet_ = false;
};

TEST(SkipTest, FailsInCiForWhatIsMissingAndSkipsForAConditionOfTheRun) {
  const struct {
    bool inCi;
    SkipReason reason;
    bool fails;
  } cases[] = {
      {false, kNoStrace, false},
      {true, kNoStrace, true},
      {false, kRootReadsAnyFile, false},
      {true, kRootReadsAnyFile, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.reason.text) + (c.inCi ? ", in CI" : ""));
    CiSetting ci(c.inCi);
    const Verdict verdict = verdictOn(c.reason, ": detail");
    EXPECT_EQ(verdict.fails, c.fails);
    EXPECT_EQ(verdict.why.rfind(std::string(c.reason.text) + ": detail", 0), 0u)
        << verdict.why;
  }
}

}  // namespace
