/*
 * Writes files through a temporary that replaces the target on Commit, and reads whole files up to
 * a limit. Open creates the temporary, Write and WriteAt fill it and latch any failure, and Commit
 * or Abort ends it. A null file pointer means nothing is pending, which makes the destructor's
 * Abort harmless after a Commit.
 */
#include "tools/hostkit/AtomicFile.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace hostkit {

namespace {

// Goes into the temporary's name, so two processes writing the same target do not share one.
unsigned long ProcessNumber()
{
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(getpid());
#endif
}

bool ReplaceFile(const std::string& from, const std::string& to)
{
#ifdef _WIN32
  // The C runtime's rename refuses an existing target on Windows.
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
  // Replaces an existing target in one step, but only within one file system, hence the temporary
  // in the target's own directory.
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

}  // namespace

AtomicFileWriter::~AtomicFileWriter()
{
  Abort();
}

bool AtomicFileWriter::Open(const std::string& path, std::string* error)
{
  // Must come before the names change, or an unfinished earlier file would stay open with its name
  // lost.
  Abort();
  targetPath = path;
  tempPath = path + ".tmp" + std::to_string(ProcessNumber());
  failed = false;
  file = std::fopen(tempPath.c_str(), "wb");
  if (!file) {
    if (error)
      *error = "cannot create " + tempPath + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool AtomicFileWriter::Write(const void* data, size_t size)
{
  if (!file || failed)
    return false;
  // The failure sticks: later writes are refused and Commit fails, so a file with a gap never
  // reaches the target.
  if (size > 0 && std::fwrite(data, 1, size, file) != size)
    failed = true;
  return !failed;
}

bool AtomicFileWriter::WriteAt(long offset, const void* data, size_t size)
{
  if (!file || failed)
    return false;
  // The position is restored afterwards so the next Write appends again: patching offset 4 of a
  // 100-byte file ends back at 100.
  long here = std::ftell(file);
  if (here < 0 || std::fseek(file, offset, SEEK_SET) != 0)
    failed = true;
  else if (size > 0 && std::fwrite(data, 1, size, file) != size)
    failed = true;
  else if (std::fseek(file, here, SEEK_SET) != 0)
    failed = true;
  return !failed;
}

bool AtomicFileWriter::Commit(std::string* error)
{
  if (!file) {
    if (error)
      *error = "no file open";
    return false;
  }
  bool ok = !failed && std::fflush(file) == 0;
  // fclose stands first so that it runs even after a failed flush.
  ok = (std::fclose(file) == 0) && ok;
  // Cleared before the error paths so that Abort cannot close the file twice.
  file = nullptr;
  if (!ok) {
    if (error)
      *error = "cannot write " + tempPath;
    std::remove(tempPath.c_str());
    return false;
  }
  if (!ReplaceFile(tempPath, targetPath)) {
    if (error)
      *error = "cannot rename " + tempPath + " to " + targetPath;
    std::remove(tempPath.c_str());
    return false;
  }
  return true;
}

void AtomicFileWriter::Abort()
{
  if (file) {
    std::fclose(file);
    file = nullptr;
    std::remove(tempPath.c_str());
  }
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size, std::string* error)
{
  AtomicFileWriter writer;
  if (!writer.Open(path, error))
    return false;
  if (!writer.Write(data, size)) {
    writer.Abort();
    if (error)
      *error = "cannot write " + path;
    return false;
  }
  return writer.Commit(error);
}

bool ReadWholeFile(const std::string& path, std::string* bytes, size_t maxBytes, std::string* error)
{
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    if (error)
      *error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  bytes->clear();
  char buffer[65536];
  bool ok = true;
  for (;;) {
    size_t got = std::fread(buffer, 1, sizeof buffer, file);
    if (got == 0) {
      // A zero count means end of file or a read error; only ferror tells them apart.
      ok = !std::ferror(file);
      break;
    }
    // Checked before appending, so a file of exactly maxBytes passes. On refusal, bytes keeps what
    // was read so far.
    if (bytes->size() + got > maxBytes) {
      std::fclose(file);
      if (error)
        *error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
      return false;
    }
    bytes->append(buffer, got);
  }
  std::fclose(file);
  if (!ok && error)
    *error = "cannot read " + path;
  return ok;
}

bool FileExists(const std::string& path)
{
#ifdef _WIN32
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
#else
  struct stat info;
  // stat follows symbolic links, so a link to a regular file counts and a directory does not.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
#endif
}

}  // namespace hostkit
