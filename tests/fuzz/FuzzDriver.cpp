// Runs one fuzz target without libFuzzer: every file of the given corpus
// folders (or single files), then seeded random mutations of them, so ctest
// exercises each target under the sanitizers of an ordinary build. A target
// with its own LLVMFuzzerCustomMutator gets it called, as libFuzzer does, and
// the driver's byte mutations behind LLVMFuzzerMutate.
//
//   fuzz_<name> [-runs=N] [-max_total_time=S] [-seed=N] corpus-dir-or-file...
//
// TAMBLOR_FUZZ_RUNS and TAMBLOR_FUZZ_SEED override the defaults when no flag
// is given. A failing input is written to fuzz-crash-<pid>.bin when the
// sanitizer runtime offers a death callback.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// The death callback lives in the sanitizer runtime: only a sanitized build
// links it (the header alone is installed with every compiler).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAMBLOR_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TAMBLOR_SANITIZED 1
#endif
#if defined(TAMBLOR_SANITIZED) && defined(__has_include)
#if __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define TAMBLOR_HAVE_DEATH_CALLBACK 1
#endif
#endif
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
    __attribute__((weak));

namespace {

using Input = std::vector<uint8_t>;

constexpr size_t kMaxInputSize = 4096;

const Input* currentInput = nullptr;

void WriteCurrentInput()
{
  if (!currentInput) {
    return;
  }
  char path[64];
  snprintf(path, sizeof path, "fuzz-crash-%d.bin", static_cast<int>(getpid()));
  if (FILE* f = fopen(path, "wb")) {
    fwrite(currentInput->data(), 1, currentInput->size(), f);
    fclose(f);
    fprintf(stderr, "fuzz: failing input written to %s\n", path);
  }
}

void Run(const Input& input)
{
  currentInput = &input;
  LLVMFuzzerTestOneInput(input.empty() ? nullptr : input.data(), input.size());
  currentInput = nullptr;
}

Input ReadFile(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return Input(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// False when the argument names neither a folder nor a file: a run over a
// corpus that is not there would prove nothing.
bool CollectCorpus(const char* argument, std::vector<Input>* corpus)
{
  std::error_code error;
  std::filesystem::path path(argument);
  if (std::filesystem::is_directory(path, error)) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
      if (entry.is_regular_file(error)) {
        files.push_back(entry.path());
      }
    }
    std::sort(files.begin(), files.end());  // same order, same mutations, on every machine
    for (const auto& file : files) {
      corpus->push_back(ReadFile(file));
    }
  } else if (std::filesystem::is_regular_file(path, error)) {
    corpus->push_back(ReadFile(path));
  } else {
    fprintf(stderr, "fuzz: no corpus at %s\n", argument);
    return false;
  }
  return true;
}

// Values that tend to find length and offset mistakes.
const uint32_t kInteresting[] = {0,          1,          2,       3,          4,          7,          8,
                                 0x7F,       0x80,       0xFF,    0x100,      0xFFF,      0x1000,     0x7FFF,
                                 0x8000,     0xFFFF,     0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE,
                                 0x7FFFFFFC, 0x70666674, 256,     255,        88,         96};

void Mutate(Input* data, const std::vector<Input>& corpus, std::mt19937_64& rng)
{
  auto below = [&rng](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(rng() % n); };
  int steps = 1 + static_cast<int>(below(4));
  for (int s = 0; s < steps; ++s) {
    switch (below(9)) {
      case 0:  // flip one bit
        if (!data->empty()) {
          (*data)[below(data->size())] ^= static_cast<uint8_t>(1u << below(8));
        }
        break;
      case 1:  // random byte
        if (!data->empty()) {
          (*data)[below(data->size())] = static_cast<uint8_t>(rng());
        }
        break;
      case 2: {  // insert random bytes
        size_t at = below(data->size() + 1);
        size_t n = 1 + below(16);
        for (size_t i = 0; i < n; ++i) {
          data->insert(data->begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(rng()));
        }
        break;
      }
      case 3: {  // erase a range
        if (!data->empty()) {
          size_t at = below(data->size());
          size_t n = 1 + below(std::min<size_t>(data->size() - at, 32));
          data->erase(data->begin() + static_cast<std::ptrdiff_t>(at),
                      data->begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        break;
      }
      case 4: {  // interesting little-endian int32
        uint32_t v = kInteresting[below(sizeof kInteresting / sizeof kInteresting[0])];
        if (data->size() < 4) {
          data->resize(4);
        }
        size_t at = below(data->size() - 3);
        for (int i = 0; i < 4; ++i) {
          (*data)[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
        }
        break;
      }
      case 5:  // truncate
        data->resize(below(data->size() + 1));
        break;
      case 6: {  // duplicate a range inside the input
        if (!data->empty()) {
          size_t from = below(data->size());
          size_t n = 1 + below(std::min<size_t>(data->size() - from, 64));
          Input piece(data->begin() + static_cast<std::ptrdiff_t>(from),
                      data->begin() + static_cast<std::ptrdiff_t>(from + n));
          data->insert(data->begin() + static_cast<std::ptrdiff_t>(below(data->size() + 1)), piece.begin(),
                       piece.end());
        }
        break;
      }
      case 7: {  // splice the tail of another corpus entry
        if (!corpus.empty()) {
          const Input& other = corpus[below(corpus.size())];
          size_t keep = below(data->size() + 1);
          size_t from = below(other.size() + 1);
          data->resize(keep);
          data->insert(data->end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
        }
        break;
      }
      default: {  // a run of one byte value
        size_t at = below(data->size() + 1);
        data->insert(data->begin() + static_cast<std::ptrdiff_t>(at), 1 + below(300),
                     static_cast<uint8_t>(below(2) ? 0 : rng()));
        break;
      }
    }
  }
  if (data->size() > kMaxInputSize) {
    data->resize(kMaxInputSize);
  }
}

std::mt19937_64 driverRandom;
const std::vector<Input>* driverCorpus = nullptr;

// One mutation step of the input in `random`, or of the target's own mutator.
void MutateInput(Input* input, const std::vector<Input>& corpus, std::mt19937_64& random)
{
  if (!LLVMFuzzerCustomMutator) {
    Mutate(input, corpus, random);
    return;
  }
  size_t size = input->size();
  input->resize(kMaxInputSize);
  size = LLVMFuzzerCustomMutator(input->data(), size, kMaxInputSize, static_cast<unsigned int>(random()));
  input->resize(std::min(size, kMaxInputSize));
}

bool FlagValue(const char* argument, const char* flag, unsigned long long* value)
{
  size_t length = strlen(flag);
  if (strncmp(argument, flag, length) != 0) {
    return false;
  }
  *value = strtoull(argument + length, nullptr, 10);
  return true;
}

unsigned long long EnvValue(const char* name, unsigned long long fallback)
{
  const char* text = getenv(name);
  return text && *text ? strtoull(text, nullptr, 10) : fallback;
}

}  // namespace

int main(int argc, char** argv)
{
  unsigned long long runs = EnvValue("TAMBLOR_FUZZ_RUNS", 4000);
  unsigned long long seconds = 60;
  unsigned long long seed = EnvValue("TAMBLOR_FUZZ_SEED", 1);
  std::vector<Input> corpus;
  for (int i = 1; i < argc; ++i) {
    unsigned long long v = 0;
    if (FlagValue(argv[i], "-runs=", &v)) {
      if (!getenv("TAMBLOR_FUZZ_RUNS")) {
        runs = v;
      }
    } else if (FlagValue(argv[i], "-max_total_time=", &v)) {
      seconds = v;
    } else if (FlagValue(argv[i], "-seed=", &v)) {
      seed = v;
    } else if (argv[i][0] == '-') {
      fprintf(stderr, "fuzz: ignoring %s\n", argv[i]);
    } else if (!CollectCorpus(argv[i], &corpus)) {
      return 2;
    }
  }
  if (corpus.empty()) {
    fprintf(stderr, "fuzz: the corpus is empty\n");
    return 2;
  }
#ifdef TAMBLOR_HAVE_DEATH_CALLBACK
  __sanitizer_set_death_callback(WriteCurrentInput);
#else
  (void)WriteCurrentInput;
#endif

  Run(Input());
  for (const Input& input : corpus) {
    Run(input);
  }
  std::mt19937_64 rng(seed);
  driverRandom.seed(seed ^ 0x9E3779B97F4A7C15ull);
  driverCorpus = &corpus;
  auto start = std::chrono::steady_clock::now();
  auto deadline = start + std::chrono::seconds(seconds);
  unsigned long long done = 0;
  for (; done < runs; ++done) {
    if ((done & 63) == 0 && std::chrono::steady_clock::now() > deadline) {
      break;
    }
    Input input = corpus.empty() ? Input() : corpus[static_cast<size_t>(rng() % corpus.size())];
    MutateInput(&input, corpus, rng);
    Run(input);
  }
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  printf("fuzz: %zu corpus inputs, %llu mutations (seed %llu) in %.1f s\n", corpus.size(), done, seed, elapsed);
  return 0;
}

// The driver's byte mutations, for targets whose own mutator builds on them.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize)
{
  static const std::vector<Input> none;
  Input input(data, data + size);
  Mutate(&input, driverCorpus ? *driverCorpus : none, driverRandom);
  const size_t kept = std::min(input.size(), maxSize);
  std::copy(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(kept), data);
  return kept;
}
