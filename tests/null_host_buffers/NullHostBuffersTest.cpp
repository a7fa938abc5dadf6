// A host may hand in null for an output it does not use, or no pointer array
// at all: every process form renders into the buffers it was given, skips the
// null ones, and keeps playing as if all were there.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/instrument_support/TamblorHarness.h"

namespace {
enum class Form
{
  Replace32,
  Accumulate32,
  Replace64,
};

enum class Missing
{
  Nothing,
  Left,
  Right,
  Both,
  PointerArray,
};

struct Case
{
  Form form;
  Missing missing;
  const char* name;
};

const int kFrames = 2048;
const int kBlock = 512;

// One block of one form; the pointers the host hands in follow `missing`.
template <typename Sample>
void ProcessBlock(TamblorHarness& h, Form form, Missing missing, Sample* left, Sample* right, int frames);

template <>
void ProcessBlock<float>(TamblorHarness& h, Form form, Missing missing, float* left, float* right, int frames)
{
  float* outputs[2] = {missing == Missing::Left || missing == Missing::Both ? nullptr : left,
                       missing == Missing::Right || missing == Missing::Both ? nullptr : right};
  float** list = missing == Missing::PointerArray ? nullptr : outputs;
  if (form == Form::Accumulate32)
    h.effect->process(h.effect, nullptr, list, frames);
  else
    h.effect->processReplacing(h.effect, nullptr, list, frames);
}

template <>
void ProcessBlock<double>(TamblorHarness& h, Form, Missing missing, double* left, double* right, int frames)
{
  double* outputs[2] = {missing == Missing::Left || missing == Missing::Both ? nullptr : left,
                        missing == Missing::Right || missing == Missing::Both ? nullptr : right};
  double** list = missing == Missing::PointerArray ? nullptr : outputs;
  h.effect->processDoubleReplacing(h.effect, nullptr, list, frames);
}

// Two hits, rendered in blocks into host buffers that start at 0.25: the
// first half with the pointers `missing` says, the second half with both.
template <typename Sample>
void Render(Form form, Missing missing, std::vector<Sample>* left, std::vector<Sample>* right)
{
  TamblorHarness h(48000, kBlock);
  left->assign(kFrames, Sample(0.25));
  right->assign(kFrames, Sample(0.25));
  h.NoteOn(10);
  for (int done = 0; done < kFrames; done += kBlock) {
    if (done == kFrames / 2)
      h.NoteOn(100);
    ProcessBlock<Sample>(h, form, done < kFrames / 2 ? missing : Missing::Nothing, left->data() + done,
                         right->data() + done, kBlock);
  }
}

template <typename Sample>
void CheckCase(const Case& c)
{
  std::vector<Sample> wantLeft, wantRight, left, right;
  Render<Sample>(c.form, Missing::Nothing, &wantLeft, &wantRight);
  Render<Sample>(c.form, c.missing, &left, &right);
  const bool leftGiven = c.missing == Missing::Right;
  const bool rightGiven = c.missing == Missing::Left;
  double heard = 0.0;
  for (int i = 0; i < kFrames; ++i) {
    // A null buffer is not written: the host's memory keeps what it had.
    const bool withheld = i < kFrames / 2;
    ASSERT_EQ(left[i], withheld && !leftGiven ? Sample(0.25) : wantLeft[i]) << c.name << ", left frame " << i;
    ASSERT_EQ(right[i], withheld && !rightGiven ? Sample(0.25) : wantRight[i]) << c.name << ", right frame " << i;
    if (withheld)
      heard = std::fmax(heard, std::fabs(double(leftGiven ? left[i] : right[i]) - 0.25));
  }
  if (leftGiven || rightGiven) {
    EXPECT_GT(heard, 0.1) << c.name << ": the given buffer carries the first hit";
  }
}
}  // namespace

TEST(NullHostBuffers, EveryFormRendersIntoTheGivenBuffersOnly)
{
  const Case cases[] = {
      {Form::Replace32, Missing::Left, "32-bit, left null"},
      {Form::Replace32, Missing::Right, "32-bit, right null"},
      {Form::Replace32, Missing::Both, "32-bit, both null"},
      {Form::Replace32, Missing::PointerArray, "32-bit, no pointer array"},
      {Form::Accumulate32, Missing::Left, "accumulating, left null"},
      {Form::Accumulate32, Missing::Right, "accumulating, right null"},
      {Form::Accumulate32, Missing::Both, "accumulating, both null"},
      {Form::Accumulate32, Missing::PointerArray, "accumulating, no pointer array"},
      {Form::Replace64, Missing::Left, "64-bit, left null"},
      {Form::Replace64, Missing::Right, "64-bit, right null"},
      {Form::Replace64, Missing::Both, "64-bit, both null"},
      {Form::Replace64, Missing::PointerArray, "64-bit, no pointer array"},
  };
  for (const Case& c : cases) {
    if (c.form == Form::Replace64)
      CheckCase<double>(c);
    else
      CheckCase<float>(c);
  }
}
