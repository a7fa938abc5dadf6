#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

namespace hostkit {

// Writes a file so that the target either keeps its old contents or receives
// the complete new ones: bytes go to a temporary file beside the target and
// are renamed over it only by Commit. Any thread; one writer per object.
class AtomicFileWriter
{
public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Creates the temporary file; false with a message when that fails.
  bool Open(const std::string& path, std::string* error);
  bool Write(const void* data, size_t size);
  // Rewrites bytes already written (for headers whose sizes are known last).
  bool WriteAt(long offset, const void* data, size_t size);
  // Flushes, closes and renames over the target; the temporary is removed on failure.
  bool Commit(std::string* error);
  // Drops the temporary file; the target is untouched.
  void Abort();
  bool IsOpen() const { return file != nullptr; }

private:
  std::FILE* file = nullptr;
  std::string targetPath;
  std::string tempPath;
  bool failed = false;
};

// Whole-file helpers built on the writer. Any thread.
bool WriteFileAtomically(const std::string& path, const void* data, size_t size, std::string* error);
// Reads at most maxBytes; larger files are refused so a damaged name cannot exhaust memory.
bool ReadWholeFile(const std::string& path, std::string* bytes, size_t maxBytes, std::string* error);
bool FileExists(const std::string& path);

}  // namespace hostkit
