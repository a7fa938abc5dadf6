#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace hostkit {

// One program as a standard .fxp file carries it: parameters or a chunk.
struct FxProgram
{
  bool isChunk = false;
  int32_t version = 1;
  int32_t fxId = 0;
  int32_t fxVersion = 0;
  int32_t parameterCount = 0;  // the count field; equals values.size() for parameter programs
  std::string name;            // at most 27 characters are stored
  std::vector<float> values;   // normalized
  std::string chunk;
};

// A bank as a standard .fxb file carries it.
struct FxBank
{
  bool isChunk = false;
  int32_t version = 2;
  int32_t fxId = 0;
  int32_t fxVersion = 0;
  int32_t programCount = 0;
  int32_t currentProgram = 0;       // meaningful in version 2 banks
  std::vector<FxProgram> programs;  // parameter banks
  std::string chunk;                // chunk banks
};

struct FxFile
{
  bool isBank = false;
  FxProgram program;
  FxBank bank;
};

// Parsing answers false with a message naming the fault; nothing is trusted
// from the file beyond its own length. Any thread.
bool ParseFxFile(const uint8_t* data, size_t size, FxFile* out, std::string* error);
bool ReadFxFile(const std::string& path, FxFile* out, std::string* error);
// Big-endian serialisation; the counts are taken from the vectors.
std::string SerializeFxProgram(const FxProgram& program);
std::string SerializeFxBank(const FxBank& bank);

}  // namespace hostkit
