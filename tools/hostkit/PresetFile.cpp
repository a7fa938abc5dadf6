/*
 * Turns .fxp and .fxb bytes into FxProgram and FxBank values and back. ParseFxFile reads the
 * common header and picks program or bank by its fxMagic; ParseBank then calls ParseProgram for
 * each stored program, handing the offset on from one record to the next. Lengths read from the
 * bytes are compared with what is left of the enclosing record before use. The serialisers compute
 * their sizes from the data they are given.
 */
#include "tools/hostkit/PresetFile.h"

#include <cstring>

#include "tools/hostkit/AtomicFile.h"
#include "tools/hostkit/ByteOrder.h"
#include "tools/hostkit/Failure.h"

namespace hostkit {

namespace {

constexpr size_t kMaxPresetFileBytes = 256u << 20;
// Seven 4-byte fields. byteSize does not count the first two, which is why 8 is added or
// subtracted around it.
constexpr size_t kHeaderBytes = 28;  // chunkMagic, byteSize, fxMagic, version, fxID, fxVersion, count
constexpr size_t kProgramNameBytes = 28;
constexpr size_t kBankReservedBytes = 128;

struct Header
{
  char fxMagic[5];
  int32_t version, fxId, fxVersion, count;
  size_t end;  // offset just past the record, from byteSize
};

// The caller keeps at no larger than size, as the unsigned subtraction would wrap otherwise.
// Checks compare with what remains instead of adding to at, so a huge byteSize cannot overflow a
// sum.
bool ReadHeader(const uint8_t* data, size_t size, size_t at, Header* h, std::string* error)
{
  if (size - at < kHeaderBytes)
    return Fail(error, "preset file truncated (header)");
  const uint8_t* p = data + at;
  if (std::memcmp(p, "CcnK", 4) != 0)
    return Fail(error, "not a preset file (no CcnK magic)");
  uint32_t byteSize = ReadBigEndian32(p + 4);
  // The smallest value accepted is 20, the header without its first 8 bytes. With 64 bytes left,
  // 56 passes and 57 is refused.
  if (byteSize < kHeaderBytes - 8 || byteSize > size - at - 8)
    return Fail(error, "preset file truncated or its size field is damaged");
  std::memcpy(h->fxMagic, p + 8, 4);
  h->fxMagic[4] = 0;
  h->version = int32_t(ReadBigEndian32(p + 12));
  h->fxId = int32_t(ReadBigEndian32(p + 16));
  h->fxVersion = int32_t(ReadBigEndian32(p + 20));
  h->count = int32_t(ReadBigEndian32(p + 24));
  h->end = at + 8 + byteSize;
  if (h->count < 0)
    return Fail(error, "preset file has a negative count");
  return true;
}

// A name that fills all 28 bytes has no terminator, so the scan is bounded by the field width.
std::string NameFrom(const uint8_t* p)
{
  size_t n = 0;
  while (n < kProgramNameBytes && p[n] != 0)
    ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Reads the record at offset at: the whole file, or one slot of a bank. *next is written only on
// success, and since at is a copy, ParseBank can pass the same variable for both.
bool ParseProgram(const uint8_t* data, size_t size, size_t at, FxProgram* out, size_t* next, std::string* error)
{
  Header h;
  if (!ReadHeader(data, size, at, &h, error))
    return false;
  *out = FxProgram{};
  out->version = h.version;
  out->fxId = h.fxId;
  out->fxVersion = h.fxVersion;
  out->parameterCount = h.count;
  const size_t body = at + kHeaderBytes;
  // ReadHeader guarantees that h.end is at least body, so this difference cannot wrap.
  if (h.end - body < kProgramNameBytes)
    return Fail(error, "preset truncated (program name)");
  out->name = NameFrom(data + body);
  const uint8_t* p = data + body + kProgramNameBytes;
  const size_t left = h.end - body - kProgramNameBytes;
  if (std::strcmp(h.fxMagic, "FxCk") == 0) {
    // Widened to 64 bits so the product cannot wrap, and checked before resize so a false count
    // allocates nothing. With 8 bytes left, a count of 2 passes; 3 would need 12.
    if (uint64_t(h.count) * 4 > left)
      return Fail(error, "preset truncated: " + std::to_string(h.count) + " parameters announced");
    out->values.resize(size_t(h.count));
    for (int32_t i = 0; i < h.count; ++i)
      out->values[size_t(i)] = FloatFromBits(ReadBigEndian32(p + 4 * size_t(i)));
  } else if (std::strcmp(h.fxMagic, "FPCh") == 0) {
    out->isChunk = true;
    if (left < 4)
      return Fail(error, "preset truncated (chunk size)");
    uint32_t chunkSize = ReadBigEndian32(p);
    if (chunkSize > left - 4)
      return Fail(error, "preset chunk size runs past the end of the file");
    out->chunk.assign(reinterpret_cast<const char*>(p + 4), chunkSize);
  } else
    return Fail(error, std::string("not a program record (fxMagic '") + h.fxMagic + "')");
  *next = h.end;
  return true;
}

bool ParseBank(const uint8_t* data, const Header& h, FxBank* out, std::string* error)
{
  *out = FxBank{};
  out->version = h.version;
  out->fxId = h.fxId;
  out->fxVersion = h.fxVersion;
  out->programCount = h.count;
  const size_t body = kHeaderBytes;
  if (h.end - body < kBankReservedBytes)
    return Fail(error, "bank truncated (reserved area)");
  // From version 2 on, the first 4 reserved bytes hold the current program; older banks get 0. The
  // whole 128-byte area is skipped either way.
  out->currentProgram = h.version >= 2 ? int32_t(ReadBigEndian32(data + body)) : 0;
  size_t position = body + kBankReservedBytes;
  if (std::strcmp(h.fxMagic, "FxBk") == 0) {
    // Each program needs at least its header and name: refuse impossible counts before allocating.
    if (uint64_t(h.count) * (kHeaderBytes + kProgramNameBytes) > h.end - position)
      return Fail(error, "bank truncated: " + std::to_string(h.count) + " programs announced");
    out->programs.resize(size_t(h.count));
    for (int32_t i = 0; i < h.count; ++i) {
      std::string why;
      // h.end is passed as the size, so a program cannot claim bytes beyond the bank record even
      // if the file goes on.
      if (!ParseProgram(data, h.end, position, &out->programs[size_t(i)], &position, &why))
        return Fail(error, "bank program " + std::to_string(i) + ": " + why);
      if (out->programs[size_t(i)].isChunk)
        return Fail(error, "bank program " + std::to_string(i) + " is a chunk inside a parameter bank");
    }
  } else if (std::strcmp(h.fxMagic, "FBCh") == 0) {
    out->isChunk = true;
    if (h.end - position < 4)
      return Fail(error, "bank truncated (chunk size)");
    uint32_t chunkSize = ReadBigEndian32(data + position);
    if (chunkSize > h.end - position - 4)
      return Fail(error, "bank chunk size runs past the end of the file");
    out->chunk.assign(reinterpret_cast<const char*>(data + position + 4), chunkSize);
  } else
    return Fail(error, "unknown bank kind");
  if (h.version >= 2 && (out->currentProgram < 0 || (h.count > 0 && out->currentProgram >= h.count)))
    out->currentProgram = 0;  // a damaged current program must not select a slot that does not exist
  return true;
}

void AppendHeader(std::string* out, const char* fxMagic, uint32_t byteSize, int32_t version, int32_t fxId,
                  int32_t fxVersion, int32_t count)
{
  out->append("CcnK");
  AppendBigEndian32(out, byteSize);
  out->append(fxMagic, 4);
  AppendBigEndian32(out, uint32_t(version));
  AppendBigEndian32(out, uint32_t(fxId));
  AppendBigEndian32(out, uint32_t(fxVersion));
  AppendBigEndian32(out, uint32_t(count));
}

// At most 27 bytes are copied into the zeroed field, so a zero always ends the name; a
// 30-character name loses its last 3.
void AppendName(std::string* out, const std::string& name)
{
  char field[kProgramNameBytes] = {};
  std::memcpy(field, name.data(), name.size() < kProgramNameBytes - 1 ? name.size() : kProgramNameBytes - 1);
  out->append(field, kProgramNameBytes);
}

}  // namespace

bool ParseFxFile(const uint8_t* data, size_t size, FxFile* out, std::string* error)
{
  *out = FxFile{};
  Header h;
  if (!ReadHeader(data, size, 0, &h, error))
    return false;
  // ParseProgram reads the header again itself, because it must also work on records inside a
  // bank.
  if (std::strcmp(h.fxMagic, "FxCk") == 0 || std::strcmp(h.fxMagic, "FPCh") == 0) {
    size_t next;
    return ParseProgram(data, size, 0, &out->program, &next, error);
  }
  if (std::strcmp(h.fxMagic, "FxBk") == 0 || std::strcmp(h.fxMagic, "FBCh") == 0) {
    out->isBank = true;
    return ParseBank(data, h, &out->bank, error);
  }
  return Fail(error, std::string("unknown preset kind '") + h.fxMagic + "'");
}

bool ReadFxFile(const std::string& path, FxFile* out, std::string* error)
{
  std::string bytes;
  if (!ReadWholeFile(path, &bytes, kMaxPresetFileBytes, error))
    return false;
  std::string why;
  if (!ParseFxFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out, &why))
    return Fail(error, path + ": " + why);
  return true;
}

std::string SerializeFxProgram(const FxProgram& program)
{
  std::string out;
  // Chunks carry a 4-byte length before their bytes. Two parameters give a body of 8, so byteSize
  // is 28 - 8 + 28 + 8 = 56 and the whole record takes 64 bytes.
  const size_t body = program.isChunk ? 4 + program.chunk.size() : 4 * program.values.size();
  const int32_t count = program.isChunk ? program.parameterCount : int32_t(program.values.size());
  AppendHeader(&out, program.isChunk ? "FPCh" : "FxCk", uint32_t(kHeaderBytes - 8 + kProgramNameBytes + body), 1,
               program.fxId, program.fxVersion, count);
  AppendName(&out, program.name);
  if (program.isChunk) {
    AppendBigEndian32(&out, uint32_t(program.chunk.size()));
    out.append(program.chunk);
  } else
    for (float v : program.values)
      AppendBigEndian32(&out, BitsFromFloat(v));
  return out;
}

std::string SerializeFxBank(const FxBank& bank)
{
  std::string body;
  char reserved[kBankReservedBytes] = {};
  // Stored big-endian in the first 4 reserved bytes, where ParseBank looks for it; the other 124
  // stay zero.
  const uint32_t current = uint32_t(bank.currentProgram);
  reserved[0] = char(current >> 24);
  reserved[1] = char(current >> 16);
  reserved[2] = char(current >> 8);
  reserved[3] = char(current);
  body.append(reserved, sizeof reserved);
  int32_t count;
  if (bank.isChunk) {
    AppendBigEndian32(&body, uint32_t(bank.chunk.size()));
    body.append(bank.chunk);
    count = bank.programCount;
  } else {
    for (const FxProgram& program : bank.programs)
      body.append(SerializeFxProgram(program));
    count = int32_t(bank.programs.size());
  }
  std::string out;
  // The body is built first because the header needs its size. The version written is 2 whatever
  // bank.version holds, since the current program is stored.
  AppendHeader(&out, bank.isChunk ? "FBCh" : "FxBk", uint32_t(kHeaderBytes - 8 + body.size()), 2, bank.fxId,
               bank.fxVersion, count);
  out.append(body);
  return out;
}

}  // namespace hostkit
