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
  explicit CiSetting(bool inCi) : CiSetting(inCi ? "1" : nullptr) {}
  // With `value` null, CI is unset.
  explicit CiSetting(const char* value) {
    const char* old = getenv("CI");
    wasSet_ = old != nullptr;
    if (wasSet_)
      saved_ = old;
    if (value != nullptr)
      setenv("CI", value, 1);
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

// Any value of CI but an empty one means CI, as the CI scripts take it;
// and whatever the machine lacks, a tool, a file system, a converter,
// fails there.
TEST(SkipTest, TakesAnyValueOfCiAndFailsThereForEveryMissingTool) {
  const SkipReason missing[] = {kNoUtf8Locale,      kNoUnprivilegedUser,
                                kCannotHoldInWrite, kCannotTrace,
                                kNoStrace,          kNoMountNamespace,
                                kNoMkfs,            kNoLoopDevice,
                                kNoCp437Conversion, kNoPython,
                                kPathTooLongHere};
  const struct {
    const char* ci;
    bool inCi;
  } settings[] = {
      {nullptr, false}, {"", false}, {"1", true}, {"true", true}, {"yes", true},
  };
  for (const auto& setting : settings) {
    CiSetting ci(setting.ci);
    for (const SkipReason& reason : missing) {
      SCOPED_TRACE(std::string(reason.text) + ", CI=" +
                   (setting.ci != nullptr ? setting.ci : "(unset)"));
      EXPECT_EQ(verdictOn(reason).fails, setting.inCi);
    }
    EXPECT_FALSE(verdictOn(kRootReadsAnyFile).fails);
  }
}

}  // namespace
