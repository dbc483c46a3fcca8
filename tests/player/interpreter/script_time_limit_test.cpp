/*
 * Drives ScriptTimeLimit with made-up clock values and a host that answers the stop question from
 * a list, so no real time passes. Start sets the reference time; each Check compares the time
 * elapsed with the limit, asks the host once it is exceeded, and either restarts the clock or sets
 * the abort flag.
 */
#include "player/interpreter/script_time_limit.h"

#include <gtest/gtest.h>

#include <vector>

namespace vxm {
namespace {

class ScriptedHost : public ScriptStopQuestion {
 public:
  explicit ScriptedHost(std::vector<bool> answers) : answers_(std::move(answers)) {}
  bool AskStopScript() override {
    EXPECT_TRUE(limit != nullptr && limit->asking) << "the asking flag is set while the question is open";
    // When the list runs out the answer is to stop, so a question too many shows up as an abort as
    // well as in the count.
    bool answer = asked < answers_.size() ? answers_[asked] : true;
    ++asked;
    return answer;
  }
  size_t asked = 0;
  const ScriptTimeLimit* limit = nullptr;

 private:
  std::vector<bool> answers_;
};

// One Check call at clock value now, with the total number of questions and the abort flag
// expected after it.
struct Step {
  uint32_t now;
  size_t askedSoFar;
  bool aborted;
};

void RunSteps(uint32_t start, uint32_t movieLimit, uint32_t adminLimit, std::vector<bool> answers,
              const std::vector<Step>& steps, const char* label) {
  ScriptTimeLimit limit;
  limit.Start(start);
  ScriptedHost host(std::move(answers));
  host.limit = &limit;
  bool abort = false;
  for (const Step& s : steps) {
    limit.Check(s.now, movieLimit, adminLimit, host, &abort);
    EXPECT_EQ(host.asked, s.askedSoFar) << label << " at " << s.now;
    EXPECT_EQ(abort, s.aborted) << label << " at " << s.now;
    EXPECT_FALSE(limit.asking);
  }
}

// The limit itself is still allowed: 16000 - 1000 is exactly 15000. The "continue" at 16500
// becomes the new start, so 31000 is 14500 ms in and 31501 is 15001 ms in. After that abort, 90000
// asks nothing.
TEST(ScriptTimeLimitTest, AsksPastTheLimitAndContinueRestartsTheClock) {
  // 15 s default: 15.5 s asks once; "continue" allows another full 15 s.
  RunSteps(1000, 15000, 0, {false, true},
           {{16000, 0, false}, {16500, 1, false}, {31000, 1, false}, {31501, 2, true}, {90000, 2, true}},
           "default limit");
}

// An administrator limit of 0 means none is set, and the movie's own limit applies.
TEST(ScriptTimeLimitTest, AdministratorLimitOverridesTheMovie) {
  RunSteps(0, 60000, 5000, {true}, {{5000, 0, false}, {5001, 1, true}}, "admin 5 s");
  RunSteps(0, 60000, 0, {true}, {{59999, 0, false}, {60001, 1, true}}, "movie 60 s");
}

TEST(ScriptTimeLimitTest, ClockValuesNearTheWrapStillTrigger) {
  const uint32_t nearTop = 0x7FFFF000u;  // 4096 ms before the 31-bit clock wraps
  // 512 ms later, across the wrap: no question.
  RunSteps(nearTop, 15000, 0, {true}, {{0x7FFFFF00u, 0, false}, {0x100u, 0, false}}, "short run across wrap");
  // 4096 + 11000 ms later, across the wrap: past 15 s.
  RunSteps(nearTop, 15000, 0, {true}, {{11000u, 1, true}}, "long run across wrap");
  // Raw clock values with the top bit set are masked the same way.
  RunSteps(nearTop | 0x80000000u, 15000, 0, {true}, {{0x80000000u | 20000u, 1, true}}, "top bit ignored");
}

TEST(ScriptTimeLimitTest, NothingHappensOnceAborted) {
  ScriptTimeLimit limit;
  limit.Start(0);
  ScriptedHost host({false});
  host.limit = &limit;
  bool abort = true;
  limit.Check(100000, 15000, 0, host, &abort);
  EXPECT_EQ(host.asked, 0u);
  EXPECT_TRUE(abort);
}

TEST(ScriptTimeLimitTest, ElapsedIsModuloTheClock) {
  ScriptTimeLimit limit;
  // The highest 31-bit clock value, so the next millisecond reads 0.
  limit.Start(0x7FFFFFFFu);
  EXPECT_EQ(limit.Elapsed(0), 1u);
  EXPECT_EQ(limit.Elapsed(9), 10u);
  EXPECT_EQ(ScriptTimeLimit::LimitMs(15000, 0), 15000u);
  EXPECT_EQ(ScriptTimeLimit::LimitMs(15000, 3000), 3000u);
}

}  // namespace
}  // namespace vxm
