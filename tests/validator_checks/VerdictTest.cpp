// What a validation run reports: every finding of a test, in the order and
// kind it was made, intact through the child process's pipe, and repeats of
// one seed combined into one verdict.
#include <gtest/gtest.h>

#include "tools/validate/TestIsolation.h"
#include "tools/validate/ValidationSuite.h"

namespace validate {
namespace {

// Repeats of one text merge where it first appeared, so "first", sent twice, leads with its count
// and "second" keeps its turn behind it.
TEST(Verdicts, EveryFindingIsKeptOnceWithItsCount)
{
  Verdict verdict("t");
  verdict.Note("a note");
  verdict.Warn("a warning");
  verdict.Fail("first");
  verdict.Fail("second");
  verdict.Fail("first");
  TestResult result = verdict.Finish("fine");
  EXPECT_EQ(result.outcome, Outcome::Fail);
  EXPECT_EQ(result.detail, "first (2 times)");
  EXPECT_EQ(result.failures, (std::vector<std::string>{"first (2 times)", "second"}));
  // The failure used as the detail is not listed again. The rest follow by kind, failures before
  // warnings before notes, although the note was made first.
  EXPECT_EQ(ResultReport::FormatLine(result),
            "FAIL  t  first (2 times)\n      fail: second\n      warning: a warning\n      note: a note");

  Verdict warned("w");
  warned.Warn("kept as sent");
  warned.Note("n");
  TestResult warning = warned.Finish("fine");
  EXPECT_EQ(warning.outcome, Outcome::Warn);
  // With no failure the warning takes the headline, and the text given to Finish does not appear.
  EXPECT_EQ(ResultReport::FormatLine(warning), "WARN  w  kept as sent\n      note: n");

  Verdict clean("p");
  clean.Note("n");
  EXPECT_EQ(ResultReport::FormatLine(clean.Finish("fine")), "PASS  p  (fine)\n      note: n");
}

TEST(Verdicts, ResultsCrossThePipeWhole)
{
  TestResult sent;
  sent.name = "t";
  sent.outcome = Outcome::Warn;
  // The line break is expected back as a space, which keeps the detail on one line.
  sent.detail = "two\nlines";
  sent.failures = {};
  sent.warnings = {"w1", "w2"};
  sent.notes = {"n1"};
  // The loop overwrites the outcome set above, so all five kinds make the round trip.
  for (Outcome outcome : {Outcome::Pass, Outcome::Warn, Outcome::Fail, Outcome::Flaky, Outcome::Skip}) {
    sent.outcome = outcome;
    TestResult received = DecodeResult("t", EncodeResult(sent));
    EXPECT_EQ(received.outcome, outcome);
    EXPECT_EQ(received.detail, "two lines");
    EXPECT_EQ(received.warnings, sent.warnings);
    EXPECT_EQ(received.notes, sent.notes);
  }
  sent.failures = {"f1", "f2", "f3"};
  EXPECT_EQ(DecodeResult("t", EncodeResult(sent)).failures, sent.failures);
}

TEST(Verdicts, MixedRepeatsOfOneSeedAreFlakyWithTheirRate)
{
  auto run = [](Outcome outcome, const char* detail) {
    TestResult result;
    result.name = "t";
    result.outcome = outcome;
    result.detail = detail;
    if (outcome == Outcome::Fail)
      result.failures = {detail};
    return result;
  };
  const TestResult pass = run(Outcome::Pass, "ok"), fail = run(Outcome::Fail, "NaN"), warn = run(Outcome::Warn, "w");
  // The second argument is the seed, not the number of runs: three results go in here.
  EXPECT_EQ(CombineRepeats({pass, pass, pass}, 4).outcome, Outcome::Pass);
  EXPECT_EQ(CombineRepeats({fail, fail}, 4).outcome, Outcome::Fail);
  EXPECT_EQ(CombineRepeats({warn, pass}, 4).outcome, Outcome::Warn);  // neither failed

  // One failure in four runs gives 25 %, and the detail quotes the failing run although a pass
  // came before it.
  TestResult flaky = CombineRepeats({pass, fail, pass, pass}, 4);
  EXPECT_EQ(flaky.outcome, Outcome::Flaky);
  EXPECT_EQ(flaky.detail, "failed 1 of 4 runs with seed 4 (25 %), first: NaN");
  EXPECT_EQ(flaky.failures, (std::vector<std::string>{"NaN"}));
  EXPECT_TRUE(IsFailure(flaky.outcome));
}

}  // namespace
}  // namespace validate
