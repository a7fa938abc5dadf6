// Native allocation counting: see AllocationCounter.h.
#include "tools/validate/AllocationCounter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tools/validate/AllocationTally.h"

namespace validate {
namespace {

// The initial value is a constant, so no constructor has to run when a thread first reads this
// from inside malloc.
thread_local int countingHere = 0;  // the role plus one, 0 when not counting

// Takes the added one off again: AudioThread is held as 1 and tallied as 0.
void NoteAllocation()
{
  if (countingHere)
    TallyAllocation(countingHere - 1);
}

// Releasing a null pointer frees nothing, so it is not counted.
void NoteFree(const volatile void* pointer)
{
  if (countingHere && pointer)
    TallyFree(countingHere - 1);
}

}  // namespace
}  // namespace validate

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocator hook interface (its header is not always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));

namespace validate {
namespace {

void MallocHook(const volatile void*, size_t)
{
  NoteAllocation();
}
void FreeHook(const volatile void* pointer)
{
  NoteFree(pointer);
}

// The static makes the installation happen once, and later calls get the same answer.
bool InstallHooks()
{
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook) != 0;
  return installed;
}

}  // namespace

// The address is not needed, because the hooks see the whole process.
bool WatchModuleAllocations(const void*, std::string* why)
{
  if (InstallHooks())
    return true;
  *why = "the sanitizer refused its allocator hooks";
  return false;
}

bool WatchOwnAllocations(std::string* why)
{
  return WatchModuleAllocations(nullptr, why);
}

std::string WatchedAllocatorsDescription()
{
  return "all heap allocations, via sanitizer hooks";
}

}  // namespace validate

#else
// Replacements of the C allocator for the whole process. glibc's own entry
// points do the work; the plugin's calls resolve to these first.
extern "C" {
// Calling malloc or free from their own replacements would recurse without end; these names reach
// glibc's implementation directly.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
void __libc_free(void* pointer);

void* malloc(size_t size)
{
  validate::NoteAllocation();
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
  validate::NoteAllocation();
  return __libc_calloc(count, size);
}

// Counts as one allocation and no free, even when the block is resized in place.
void* realloc(void* pointer, size_t size)
{
  validate::NoteAllocation();
  return __libc_realloc(pointer, size);
}

void* reallocarray(void* pointer, size_t count, size_t size)
{
  validate::NoteAllocation();
  // Tests by division because the product itself could wrap: 2^33 * 2^33 would come out as 0 in 64
  // bits. The old block stays valid when the request is refused.
  if (size != 0 && count > SIZE_MAX / size)
    return nullptr;
  return __libc_realloc(pointer, count * size);
}

void* valloc(size_t size)
{
  validate::NoteAllocation();
  return __libc_valloc(size);
}

void* pvalloc(size_t size)
{
  validate::NoteAllocation();
  return __libc_pvalloc(size);
}

void* memalign(size_t alignment, size_t size)
{
  validate::NoteAllocation();
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
  validate::NoteAllocation();
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
  validate::NoteAllocation();
  void* pointer = __libc_memalign(alignment, size);
  // The error goes back as the return value, and *out is left as it was.
  if (!pointer)
    return 12;  // ENOMEM
  *out = pointer;
  return 0;
}

void free(void* pointer)
{
  validate::NoteFree(pointer);
  __libc_free(pointer);
}
}

namespace validate {

// The replacements are in force from the start of the process, so there is nothing to prepare and
// nothing that can fail.
bool WatchModuleAllocations(const void*, std::string*)
{
  return true;
}
bool WatchOwnAllocations(std::string*)
{
  return true;
}
std::string WatchedAllocatorsDescription()
{
  return "all heap allocations, via malloc replacement";
}

}  // namespace validate
#endif

namespace validate {

// Calls do not nest: a second one replaces the role, and a single EndCounting stops the counting.
void BeginCounting(CountingRole role)
{
  countingHere = static_cast<int>(role) + 1;
}

// Saving the old value lets pauses nest: an inner one saves 0 and puts 0 back, and the outermost
// one restores the role.
PauseCounting::PauseCounting() : wasCounting(countingHere)
{
  countingHere = 0;
}
PauseCounting::~PauseCounting()
{
  countingHere = wasCounting;
}
void EndCounting()
{
  countingHere = 0;
}

}  // namespace validate
