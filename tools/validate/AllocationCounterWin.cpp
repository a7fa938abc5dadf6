// Windows allocation counting: the plugin's import address table entries for
// the C runtime and heap allocators are redirected to counting versions that
// forward to the original functions. See AllocationCounter.h.
#include "tools/validate/AllocationCounter.h"

#include <windows.h>

#include <atomic>
#include <cstring>

namespace validate {
namespace {

std::atomic<DWORD> countingThread{0};
std::atomic<long> allocationCount{0};
std::atomic<long> freeCount{0};

inline bool CountingHere() { return countingThread.load(std::memory_order_relaxed) == GetCurrentThreadId(); }
inline void NoteAllocation()
{
  if (CountingHere()) allocationCount.fetch_add(1, std::memory_order_relaxed);
}
inline void NoteFree(const void* pointer)
{
  if (pointer && CountingHere()) freeCount.fetch_add(1, std::memory_order_relaxed);
}

typedef void*(__cdecl* MallocProc)(size_t);
typedef void*(__cdecl* CallocProc)(size_t, size_t);
typedef void*(__cdecl* ReallocProc)(void*, size_t);
typedef void(__cdecl* FreeProc)(void*);
typedef void*(__cdecl* AlignedMallocProc)(size_t, size_t);
typedef void*(__cdecl* AlignedReallocProc)(void*, size_t, size_t);
typedef char*(__cdecl* StrdupProc)(const char*);
typedef LPVOID(WINAPI* HeapAllocProc)(HANDLE, DWORD, SIZE_T);
typedef LPVOID(WINAPI* HeapReAllocProc)(HANDLE, DWORD, LPVOID, SIZE_T);
typedef BOOL(WINAPI* HeapFreeProc)(HANDLE, DWORD, LPVOID);
typedef HLOCAL(WINAPI* LocalAllocProc)(UINT, SIZE_T);
typedef HLOCAL(WINAPI* LocalFreeProc)(HLOCAL);
typedef HGLOBAL(WINAPI* GlobalAllocProc)(UINT, SIZE_T);
typedef HGLOBAL(WINAPI* GlobalFreeProc)(HGLOBAL);
typedef LPVOID(WINAPI* VirtualAllocProc)(LPVOID, SIZE_T, DWORD, DWORD);

// Originals, filled when a module's entry is patched.
MallocProc originalMalloc, originalNew, originalNewArray;
CallocProc originalCalloc;
ReallocProc originalRealloc;
FreeProc originalFree, originalDelete, originalDeleteArray, originalAlignedFree;
AlignedMallocProc originalAlignedMalloc;
AlignedReallocProc originalAlignedRealloc;
StrdupProc originalStrdup;
HeapAllocProc originalHeapAlloc;
HeapReAllocProc originalHeapReAlloc;
HeapFreeProc originalHeapFree;
LocalAllocProc originalLocalAlloc;
LocalFreeProc originalLocalFree;
GlobalAllocProc originalGlobalAlloc;
GlobalFreeProc originalGlobalFree;
VirtualAllocProc originalVirtualAlloc;

void* __cdecl CountingMalloc(size_t size)
{
  NoteAllocation();
  return originalMalloc(size);
}
void* __cdecl CountingNew(size_t size)
{
  NoteAllocation();
  return originalNew(size);
}
void* __cdecl CountingNewArray(size_t size)
{
  NoteAllocation();
  return originalNewArray(size);
}
void* __cdecl CountingCalloc(size_t count, size_t size)
{
  NoteAllocation();
  return originalCalloc(count, size);
}
void* __cdecl CountingRealloc(void* pointer, size_t size)
{
  NoteAllocation();
  return originalRealloc(pointer, size);
}
void __cdecl CountingFree(void* pointer)
{
  NoteFree(pointer);
  originalFree(pointer);
}
void __cdecl CountingDelete(void* pointer)
{
  NoteFree(pointer);
  originalDelete(pointer);
}
void __cdecl CountingDeleteArray(void* pointer)
{
  NoteFree(pointer);
  originalDeleteArray(pointer);
}
void __cdecl CountingAlignedFree(void* pointer)
{
  NoteFree(pointer);
  originalAlignedFree(pointer);
}
void* __cdecl CountingAlignedMalloc(size_t size, size_t alignment)
{
  NoteAllocation();
  return originalAlignedMalloc(size, alignment);
}
void* __cdecl CountingAlignedRealloc(void* pointer, size_t size, size_t alignment)
{
  NoteAllocation();
  return originalAlignedRealloc(pointer, size, alignment);
}
char* __cdecl CountingStrdup(const char* text)
{
  NoteAllocation();
  return originalStrdup(text);
}
LPVOID WINAPI CountingHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size)
{
  NoteAllocation();
  return originalHeapAlloc(heap, flags, size);
}
LPVOID WINAPI CountingHeapReAlloc(HANDLE heap, DWORD flags, LPVOID pointer, SIZE_T size)
{
  NoteAllocation();
  return originalHeapReAlloc(heap, flags, pointer, size);
}
BOOL WINAPI CountingHeapFree(HANDLE heap, DWORD flags, LPVOID pointer)
{
  NoteFree(pointer);
  return originalHeapFree(heap, flags, pointer);
}
HLOCAL WINAPI CountingLocalAlloc(UINT flags, SIZE_T size)
{
  NoteAllocation();
  return originalLocalAlloc(flags, size);
}
HLOCAL WINAPI CountingLocalFree(HLOCAL memory)
{
  NoteFree(memory);
  return originalLocalFree(memory);
}
HGLOBAL WINAPI CountingGlobalAlloc(UINT flags, SIZE_T size)
{
  NoteAllocation();
  return originalGlobalAlloc(flags, size);
}
HGLOBAL WINAPI CountingGlobalFree(HGLOBAL memory)
{
  NoteFree(memory);
  return originalGlobalFree(memory);
}
LPVOID WINAPI CountingVirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protect)
{
  NoteAllocation();
  return originalVirtualAlloc(address, size, type, protect);
}

struct Hook
{
  const char* name;
  void** original;
  void* replacement;
};

#define VALIDATE_HOOK(name, original, replacement) \
  { name, reinterpret_cast<void**>(&original), reinterpret_cast<void*>(&replacement) }

// Entry names as the import tables spell them: C runtime functions, the
// decorated operator new/delete of the two Microsoft ABIs, and the kernel heaps.
const Hook kHooks[] = {
    VALIDATE_HOOK("malloc", originalMalloc, CountingMalloc),
    VALIDATE_HOOK("calloc", originalCalloc, CountingCalloc),
    VALIDATE_HOOK("realloc", originalRealloc, CountingRealloc),
    VALIDATE_HOOK("free", originalFree, CountingFree),
    VALIDATE_HOOK("_aligned_malloc", originalAlignedMalloc, CountingAlignedMalloc),
    VALIDATE_HOOK("_aligned_realloc", originalAlignedRealloc, CountingAlignedRealloc),
    VALIDATE_HOOK("_aligned_free", originalAlignedFree, CountingAlignedFree),
    VALIDATE_HOOK("_strdup", originalStrdup, CountingStrdup),
#if defined(_WIN64)
    VALIDATE_HOOK("??2@YAPEAX_K@Z", originalNew, CountingNew),
    VALIDATE_HOOK("??_U@YAPEAX_K@Z", originalNewArray, CountingNewArray),
    VALIDATE_HOOK("??3@YAXPEAX@Z", originalDelete, CountingDelete),
    VALIDATE_HOOK("??_V@YAXPEAX@Z", originalDeleteArray, CountingDeleteArray),
#else
    VALIDATE_HOOK("??2@YAPAXI@Z", originalNew, CountingNew),
    VALIDATE_HOOK("??_U@YAPAXI@Z", originalNewArray, CountingNewArray),
    VALIDATE_HOOK("??3@YAXPAX@Z", originalDelete, CountingDelete),
    VALIDATE_HOOK("??_V@YAXPAX@Z", originalDeleteArray, CountingDeleteArray),
#endif
    VALIDATE_HOOK("HeapAlloc", originalHeapAlloc, CountingHeapAlloc),
    VALIDATE_HOOK("HeapReAlloc", originalHeapReAlloc, CountingHeapReAlloc),
    VALIDATE_HOOK("HeapFree", originalHeapFree, CountingHeapFree),
    VALIDATE_HOOK("LocalAlloc", originalLocalAlloc, CountingLocalAlloc),
    VALIDATE_HOOK("LocalFree", originalLocalFree, CountingLocalFree),
    VALIDATE_HOOK("GlobalAlloc", originalGlobalAlloc, CountingGlobalAlloc),
    VALIDATE_HOOK("GlobalFree", originalGlobalFree, CountingGlobalFree),
    VALIDATE_HOOK("VirtualAlloc", originalVirtualAlloc, CountingVirtualAlloc),
};

#undef VALIDATE_HOOK

std::string watchedNames;

const Hook* FindHook(const char* name)
{
  for (const Hook& hook : kHooks)
    if (!std::strcmp(hook.name, name)) return &hook;
  return nullptr;
}

bool Patch(void** slot, void* value)
{
  DWORD oldProtection = 0;
  if (!VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &oldProtection)) return false;
  *slot = value;
  VirtualProtect(slot, sizeof(void*), oldProtection, &oldProtection);
  FlushInstructionCache(GetCurrentProcess(), slot, sizeof(void*));
  return true;
}

void PatchEntry(const char* name, void** slot)
{
  const Hook* hook = FindHook(name);
  if (!hook || *slot == hook->replacement) return;
  // One original per name: a second allocator of the same name (another
  // runtime DLL) would need its own forwarder, so it stays unwatched.
  if (*hook->original && *hook->original != *slot) return;
  void* original = *slot;
  *hook->original = original;
  if (!Patch(slot, hook->replacement)) return;
  if (("," + watchedNames + ",").find(std::string(",") + name + ",") != std::string::npos) return;
  if (!watchedNames.empty()) watchedNames += ",";
  watchedNames += name;
}

int PatchImports(BYTE* base)
{
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return -1;
  const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return -1;
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!directory.VirtualAddress) return 0;
  int patched = 0;
  for (const IMAGE_IMPORT_DESCRIPTOR* import =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
       import->Name; ++import) {
    if (!import->OriginalFirstThunk) continue;  // names lost: nothing to match
    const IMAGE_THUNK_DATA* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
    IMAGE_THUNK_DATA* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const IMAGE_IMPORT_BY_NAME* byName =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      const char* name = reinterpret_cast<const char*>(byName->Name);
      void** slot = reinterpret_cast<void**>(&slots->u1.Function);
      void* before = *slot;
      PatchEntry(name, slot);
      if (*slot != before) ++patched;
    }
  }
  return patched;
}

}  // namespace

bool WatchModuleAllocations(const void* addressInModule, std::string* why)
{
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCSTR>(addressInModule), &module) ||
      !module) {
    *why = "the plugin's module was not found";
    return false;
  }
  if (module == GetModuleHandleA(nullptr)) {
    *why = "the plugin lives in the validator itself";
    return false;
  }
  int patched = PatchImports(reinterpret_cast<BYTE*>(module));
  if (patched < 0) {
    *why = "the plugin's module has no readable import table";
    return false;
  }
  if (watchedNames.empty()) {
    *why = "the plugin imports no allocator this validator knows";
    return false;
  }
  return true;
}

void BeginCounting() { countingThread = GetCurrentThreadId(); }
void EndCounting() { countingThread = 0; }

PauseCounting::PauseCounting() : wasCounting(CountingHere())
{
  if (wasCounting) countingThread = 0;
}

PauseCounting::~PauseCounting()
{
  if (wasCounting) countingThread = GetCurrentThreadId();
}

AllocationTally CurrentTally()
{
  AllocationTally tally;
  tally.allocations = allocationCount.load();
  tally.frees = freeCount.load();
  return tally;
}

void ResetTally()
{
  allocationCount = 0;
  freeCount = 0;
}

std::string WatchedAllocatorsDescription()
{
  std::string names;
  for (char c : watchedNames) names += c == ',' ? std::string(", ") : std::string(1, c);
  return "plugin imports " + names;
}

}  // namespace validate
