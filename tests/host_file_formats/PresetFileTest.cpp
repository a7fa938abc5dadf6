/*
 * Serializes preset programs and banks with hostkit, parses the bytes back and compares the
 * fields. One test pins the layout byte for byte, another sends program and bank, each with
 * parameters and with a chunk, through both directions. The others patch serialized bytes at known
 * offsets and check how the parser takes them. ParameterProgram supplies the common sample data.
 */
#include <gtest/gtest.h>

#include <string>

#include "tools/hostkit/PresetFile.h"

namespace {

bool Parse(const std::string& bytes, hostkit::FxFile* out, std::string* error)
{
  return hostkit::ParseFxFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out, error);
}

// The name overruns its field, so serializing this program also exercises the cut. The values are
// exact in binary, which lets the tests compare floats for equality.
hostkit::FxProgram ParameterProgram()
{
  hostkit::FxProgram program;
  // These are the characters Vdk1, as they appear in the expected header.
  program.fxId = 0x56646B31;
  program.fxVersion = 10101;
  program.name = "A name longer than the twenty-eight byte field";
  program.values = {0.0f, 0.25f, 1.0f};
  return program;
}

// Byte for byte: big-endian header, 28-byte name field, big-endian floats.
TEST(HostPresetFile, ParameterProgramHasTheStandardLayout)
{
  const std::string bytes = hostkit::SerializeFxProgram(ParameterProgram());
  // The size 0x3C is 60: 68 bytes in all, less eight for the magic and the size itself. 0x2775 is
  // 10101. The header is split into several literals because in one piece the F of FxCk would be
  // read as a further hex digit of \x3C. The length 28 is given because the text holds zero bytes.
  const std::string expectedHeader(
      "CcnK\0\0\0\x3C"
      "FxCk\0\0\0\x01"
      "Vdk1\0\0\x27\x75\0\0\0\x03",
      28);
  ASSERT_EQ(bytes.size(), 56u + 12u);
  EXPECT_EQ(bytes.substr(0, 28), expectedHeader);
  // The length 27 stops the literal before its last t, and the added zero fills the 28th byte.
  EXPECT_EQ(bytes.substr(28, 28), std::string("A name longer than the twent\0", 27) + std::string(1, '\0'));
  // 0x3E800000 is 0.25 and 0x3F800000 is 1.0.
  EXPECT_EQ(bytes.substr(56), std::string("\0\0\0\0\x3E\x80\0\0\x3F\x80\0\0", 12));
}

TEST(HostPresetFile, AllFourFormsRoundTrip)
{
  hostkit::FxProgram chunkProgram = ParameterProgram();
  chunkProgram.isChunk = true;
  // The chunk contains zero bytes, so its length is given; code that took it for a C string would
  // stop after tffp.
  chunkProgram.chunk = std::string("tffp\0\x01\0\0binary", 14);
  hostkit::FxBank paramBank;
  paramBank.fxId = 0x56646B31;
  paramBank.fxVersion = 3;
  paramBank.currentProgram = 1;
  paramBank.programs = {ParameterProgram(), ParameterProgram()};
  paramBank.programs[1].values = {0.5f, 0.5f, 0.75f};
  paramBank.programs[1].name = "Second";
  hostkit::FxBank chunkBank = paramBank;
  chunkBank.isChunk = true;
  // With the program list emptied there is nothing to count, so the number of programs is set by
  // hand.
  chunkBank.programCount = 2;
  chunkBank.programs.clear();
  chunkBank.chunk = std::string(5000, '\x5A');

  // One file object serves all four parses, so the checks also depend on each parse replacing what
  // the one before left.
  hostkit::FxFile file;
  std::string error;
  ASSERT_TRUE(Parse(hostkit::SerializeFxProgram(ParameterProgram()), &file, &error)) << error;
  EXPECT_FALSE(file.isBank);
  EXPECT_EQ(file.program.name, "A name longer than the twen");  // 27 characters and the terminator
  EXPECT_EQ(file.program.values, ParameterProgram().values);
  EXPECT_EQ(file.program.fxVersion, 10101);

  ASSERT_TRUE(Parse(hostkit::SerializeFxProgram(chunkProgram), &file, &error)) << error;
  EXPECT_TRUE(file.program.isChunk);
  EXPECT_EQ(file.program.chunk, chunkProgram.chunk);

  ASSERT_TRUE(Parse(hostkit::SerializeFxBank(paramBank), &file, &error)) << error;
  ASSERT_TRUE(file.isBank);
  EXPECT_FALSE(file.bank.isChunk);
  // The test leaves the version alone: 2 is what a bank is written with by default.
  EXPECT_EQ(file.bank.version, 2);
  EXPECT_EQ(file.bank.currentProgram, 1);
  ASSERT_EQ(file.bank.programs.size(), 2u);
  EXPECT_EQ(file.bank.programs[1].name, "Second");
  EXPECT_EQ(file.bank.programs[1].values, paramBank.programs[1].values);

  ASSERT_TRUE(Parse(hostkit::SerializeFxBank(chunkBank), &file, &error)) << error;
  EXPECT_TRUE(file.bank.isChunk);
  EXPECT_EQ(file.bank.programCount, 2);
  EXPECT_EQ(file.bank.chunk, chunkBank.chunk);
}

TEST(HostPresetFile, VersionOneBankHasNoCurrentProgram)
{
  hostkit::FxBank bank;
  bank.programs = {ParameterProgram()};
  std::string bytes = hostkit::SerializeFxBank(bank);
  bytes[15] = 1;  // version 1
  // Bytes 28 to 31 hold the current program in version 2. Under version 1 the 9 must be ignored
  // and the result stay 0.
  bytes[31] = 9;  // reserved bytes, not a program number
  hostkit::FxFile file;
  std::string error;
  ASSERT_TRUE(Parse(bytes, &file, &error)) << error;
  EXPECT_EQ(file.bank.currentProgram, 0);
}

TEST(HostPresetFile, DamagedFilesAreRefusedWithAReason)
{
  const std::string program = hostkit::SerializeFxProgram(ParameterProgram());
  hostkit::FxProgram chunkProgram = ParameterProgram();
  chunkProgram.isChunk = true;
  chunkProgram.chunk = "abcdef";
  const std::string chunk = hostkit::SerializeFxProgram(chunkProgram);
  hostkit::FxBank bank;
  bank.programs = {ParameterProgram(), ParameterProgram()};
  const std::string bankBytes = hostkit::SerializeFxBank(bank);

  // Overwrites as many bytes as the replacement has, in a copy, so the file keeps its length and
  // the offsets stay valid.
  auto with = [](std::string bytes, size_t at, const std::string& replacement) {
    return bytes.replace(at, replacement.size(), replacement);
  };
  // Size is at 4, kind at 8, count at 24 and data at 56. A bank header takes 156 bytes, so 156
  // starts the first inner program and 156 + 8 is its kind. Parameter count 4 is one more than the
  // three stored, chunk size 7 one more than the six bytes of abcdef, and 0x00100000 announces
  // 1,048,576 programs where two follow.
  const struct
  {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"empty", "", "truncated"},
      {"no magic", with(program, 0, "XcnK"), "CcnK"},
      {"cut short", program.substr(0, program.size() - 1), "size field"},
      {"size field too small", with(program, 4, std::string("\0\0\0\x04", 4)), "size field"},
      {"unknown kind", with(program, 8, "FxZz"), "unknown preset kind"},
      {"too many parameters", with(program, 24, std::string("\0\0\0\x04", 4)), "parameters announced"},
      {"negative count", with(program, 24, "\xFF\xFF\xFF\xFF"), "negative"},
      {"chunk size past the end", with(chunk, 56, std::string("\0\0\0\x07", 4)), "chunk size"},
      {"huge program count", with(bankBytes, 24, std::string("\0\x10\0\0", 4)), "programs announced"},
      {"chunk inside a parameter bank", with(bankBytes, 156 + 8, "FPCh"), "bank program 0"},
      {"damaged inner program", with(bankBytes, 156, "Junk"), "bank program 0"},
  };
  // A fresh error string for each case keeps an earlier message from satisfying the search.
  for (const auto& c : cases) {
    hostkit::FxFile file;
    std::string error;
    EXPECT_FALSE(Parse(c.bytes, &file, &error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace
