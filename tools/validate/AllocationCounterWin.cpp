// Windows allocation counting: the plugin's import address table entries for
// the C runtime and heap allocators are redirected to counting versions that
// forward to the original functions. See AllocationCounter.h.
#include "tools/validate/AllocationCounter.h"

#include <windows.h>

#include <cstring>

#include "tools/validate/AllocationTally.h"

namespace validate {
namespace {

// One flag per thread in a system TLS slot: any number of threads may count at
// once, and reading it never allocates (the compiler's thread_local may).
DWORD countingSlot = TLS_OUT_OF_INDEXES;

// The static allocates one slot for the whole process, even if several threads arrive here
// together. Windows sets a new slot to null on every thread, so a thread that has never called
// BeginCounting reads as not counting.
DWORD CountingSlot()
{
  static const DWORD slot = TlsAlloc();
  return slot;
}
// The role plus one, 0 when this thread does not count.
inline int CountingHere()
{
  // True until the first SetCountingHere, and also afterwards if TlsAlloc had no slot left. Both
  // cases mean that nothing is counted.
  if (countingSlot == TLS_OUT_OF_INDEXES)
    return 0;
  // The number is stored in the pointer value itself. No memory stands behind it, so there is
  // nothing to allocate or release per thread.
  return static_cast<int>(reinterpret_cast<intptr_t>(TlsGetValue(countingSlot)));
}
// Called when counting starts, stops, pauses or resumes, always for the calling thread alone. The
// slot index is copied to countingSlot first, because CountingHere looks only there.
void SetCountingHere(int roleAndOne)
{
  countingSlot = CountingSlot();
  if (countingSlot != TLS_OUT_OF_INDEXES)
    TlsSetValue(countingSlot, reinterpret_cast<void*>(intptr_t{roleAndOne}));
}
// Runs inside each forwarder that hands out memory, so it must not allocate. The minus one turns
// the stored value into the tally's index: 1 becomes 0 for AudioThread, 2 becomes 1 for
// OtherThread.
inline void NoteAllocation()
{
  if (int role = CountingHere())
    TallyAllocation(role - 1);
}
inline void NoteFree(const void* pointer)
{
  // Releasing null is legal and frees nothing, so it must not appear among the frees.
  if (!pointer)
    return;
  if (int role = CountingHere())
    TallyFree(role - 1);
}

// Signature and calling convention must be those of the real function. In 32-bit code a __cdecl
// caller clears the arguments from the stack, while a WINAPI function clears them itself, so a
// mix-up would damage the stack at the first call.
typedef void*(__cdecl* MallocProc)(size_t);
typedef void*(__cdecl* CallocProc)(size_t, size_t);
typedef void*(__cdecl* ReallocProc)(void*, size_t);
typedef void(__cdecl* FreeProc)(void*);
typedef void*(__cdecl* AlignedMallocProc)(size_t, size_t);
typedef void*(__cdecl* AlignedReallocProc)(void*, size_t, size_t);
typedef char*(__cdecl* StrdupProc)(const char*);
typedef wchar_t*(__cdecl* WcsdupProc)(const wchar_t*);
// The nothrow tag is a reference in C++ and arrives as an address, so a plain pointer can carry it
// through. An align_val_t has size_t as its underlying type and is passed as one.
typedef void*(__cdecl* NothrowNewProc)(size_t, const void*);
typedef void*(__cdecl* AlignedNewProc)(size_t, size_t);
typedef void*(__cdecl* AlignedNothrowNewProc)(size_t, size_t, const void*);
typedef void*(__cdecl* RecallocProc)(void*, size_t, size_t);
// The second argument may be a size, an alignment or a nothrow tag; each fits into one register or
// stack slot as wide as a size_t and is only handed on.
typedef void(__cdecl* SizedDeleteProc)(void*, size_t);
typedef void(__cdecl* SizedAlignedDeleteProc)(void*, size_t, size_t);
// From here on the kernel's functions, which use WINAPI instead of __cdecl.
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
// The C++ runtime's other operator new and delete forms, the C runtime's
// base allocators and duplicating string functions, by the slot they fill.
MallocProc originalMallocBase, originalItaniumNew, originalItaniumNewArray;
CallocProc originalCallocBase;
ReallocProc originalReallocBase;
RecallocProc originalRecalloc;
FreeProc originalFreeBase, originalItaniumDelete, originalItaniumDeleteArray;
StrdupProc originalStrdupPlain;
WcsdupProc originalWcsdup;
NothrowNewProc originalNothrowNew, originalNothrowNewArray, originalItaniumNothrowNew, originalItaniumNothrowNewArray;
AlignedNewProc originalAlignedNew, originalAlignedNewArray, originalItaniumAlignedNew, originalItaniumAlignedNewArray;
AlignedNothrowNewProc originalAlignedNothrowNew, originalItaniumAlignedNothrowNew;
SizedDeleteProc originalSizedDelete, originalSizedDeleteArray, originalAlignedDelete, originalAlignedDeleteArray,
    originalItaniumSizedDelete, originalItaniumSizedDeleteArray, originalItaniumAlignedDelete,
    originalItaniumAlignedDeleteArray, originalNothrowDelete, originalItaniumNothrowDelete;
SizedAlignedDeleteProc originalSizedAlignedDelete, originalItaniumSizedAlignedDelete;

// Takes the place of the plugin's malloc import; the other forwarders work the same way. The call
// is noted before the original runs, so an allocation that fails is counted too.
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
// One allocation and no free, whether the block grows in place or moves. The number of frees
// therefore does not tell how many old blocks were given up.
void* __cdecl CountingRealloc(void* pointer, size_t size)
{
  NoteAllocation();
  return originalRealloc(pointer, size);
}
// A null pointer is still passed on, only not counted.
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
// Memory from _aligned_malloc may not be given to free, so this release keeps an original of its
// own.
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
// The runtime's own malloc call inside _strdup does not pass through the plugin's import table.
// Without this entry the copy would go unnoticed.
char* __cdecl CountingStrdup(const char* text)
{
  NoteAllocation();
  return originalStrdup(text);
}
// Reached only by calls from the patched module itself. With the C runtime in a DLL, the heap call
// behind a malloc uses that DLL's imports, so the malloc counts once. With a runtime linked into
// the plugin, malloc is not an import at all, and its heap calls are what shows up here.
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
// The result goes back unchanged, since the caller may test it for failure.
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
// LocalFree answers null on success and the handle on failure, so its result has to reach the
// caller as it is. GlobalFree does the same.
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
// Counts reserving and committing alike, so memory that is first reserved and then committed gives
// two allocations. VirtualFree is not in the hook table, so allocations and frees need not
// balance.
LPVOID WINAPI CountingVirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protect)
{
  NoteAllocation();
  return originalVirtualAlloc(address, size, type, protect);
}

// Forwarders for the forms above; one per original, since each forwards to
// its own.
#define VALIDATE_COUNTING_ALLOC(name, proc, params, args) \
  void* __cdecl name params                               \
  {                                                       \
    NoteAllocation();                                     \
    return proc args;                                     \
  }
// The body uses the name pointer, so each parameter list given to this macro must call the
// released block exactly that.
#define VALIDATE_COUNTING_FREE(name, proc, params, args) \
  void __cdecl name params                               \
  {                                                      \
    NoteFree(pointer);                                   \
    proc args;                                           \
  }
// params and args are whole bracketed lists. This line becomes a function
// CountingMallocBase(size_t size) that notes the allocation and returns originalMallocBase(size).
VALIDATE_COUNTING_ALLOC(CountingMallocBase, originalMallocBase, (size_t size), (size))
VALIDATE_COUNTING_ALLOC(CountingItaniumNew, originalItaniumNew, (size_t size), (size))
VALIDATE_COUNTING_ALLOC(CountingItaniumNewArray, originalItaniumNewArray, (size_t size), (size))
VALIDATE_COUNTING_ALLOC(CountingCallocBase, originalCallocBase, (size_t count, size_t size), (count, size))
VALIDATE_COUNTING_ALLOC(CountingReallocBase, originalReallocBase, (void* pointer, size_t size), (pointer, size))
VALIDATE_COUNTING_ALLOC(CountingRecalloc, originalRecalloc, (void* pointer, size_t count, size_t size),
                        (pointer, count, size))
VALIDATE_COUNTING_ALLOC(CountingNothrowNew, originalNothrowNew, (size_t size, const void* tag), (size, tag))
VALIDATE_COUNTING_ALLOC(CountingNothrowNewArray, originalNothrowNewArray, (size_t size, const void* tag), (size, tag))
VALIDATE_COUNTING_ALLOC(CountingItaniumNothrowNew, originalItaniumNothrowNew, (size_t size, const void* tag),
                        (size, tag))
VALIDATE_COUNTING_ALLOC(CountingItaniumNothrowNewArray, originalItaniumNothrowNewArray, (size_t size, const void* tag),
                        (size, tag))
VALIDATE_COUNTING_ALLOC(CountingAlignedNew, originalAlignedNew, (size_t size, size_t align), (size, align))
VALIDATE_COUNTING_ALLOC(CountingAlignedNewArray, originalAlignedNewArray, (size_t size, size_t align), (size, align))
VALIDATE_COUNTING_ALLOC(CountingItaniumAlignedNew, originalItaniumAlignedNew, (size_t size, size_t align),
                        (size, align))
VALIDATE_COUNTING_ALLOC(CountingItaniumAlignedNewArray, originalItaniumAlignedNewArray, (size_t size, size_t align),
                        (size, align))
VALIDATE_COUNTING_ALLOC(CountingAlignedNothrowNew, originalAlignedNothrowNew,
                        (size_t size, size_t align, const void* tag), (size, align, tag))
VALIDATE_COUNTING_ALLOC(CountingItaniumAlignedNothrowNew, originalItaniumAlignedNothrowNew,
                        (size_t size, size_t align, const void* tag), (size, align, tag))
VALIDATE_COUNTING_FREE(CountingFreeBase, originalFreeBase, (void* pointer), (pointer))
VALIDATE_COUNTING_FREE(CountingItaniumDelete, originalItaniumDelete, (void* pointer), (pointer))
VALIDATE_COUNTING_FREE(CountingItaniumDeleteArray, originalItaniumDeleteArray, (void* pointer), (pointer))
VALIDATE_COUNTING_FREE(CountingSizedDelete, originalSizedDelete, (void* pointer, size_t size), (pointer, size))
VALIDATE_COUNTING_FREE(CountingSizedDeleteArray, originalSizedDeleteArray, (void* pointer, size_t size),
                       (pointer, size))
VALIDATE_COUNTING_FREE(CountingAlignedDelete, originalAlignedDelete, (void* pointer, size_t align), (pointer, align))
VALIDATE_COUNTING_FREE(CountingAlignedDeleteArray, originalAlignedDeleteArray, (void* pointer, size_t align),
                       (pointer, align))
VALIDATE_COUNTING_FREE(CountingItaniumSizedDelete, originalItaniumSizedDelete, (void* pointer, size_t size),
                       (pointer, size))
VALIDATE_COUNTING_FREE(CountingItaniumSizedDeleteArray, originalItaniumSizedDeleteArray, (void* pointer, size_t size),
                       (pointer, size))
VALIDATE_COUNTING_FREE(CountingItaniumAlignedDelete, originalItaniumAlignedDelete, (void* pointer, size_t align),
                       (pointer, align))
VALIDATE_COUNTING_FREE(CountingItaniumAlignedDeleteArray, originalItaniumAlignedDeleteArray,
                       (void* pointer, size_t align), (pointer, align))
// Deletes with a nothrow tag take it where a size would be: the same shape.
VALIDATE_COUNTING_FREE(CountingNothrowDelete, originalNothrowDelete, (void* pointer, size_t tag), (pointer, tag))
VALIDATE_COUNTING_FREE(CountingItaniumNothrowDelete, originalItaniumNothrowDelete, (void* pointer, size_t tag),
                       (pointer, tag))
VALIDATE_COUNTING_FREE(CountingSizedAlignedDelete, originalSizedAlignedDelete,
                       (void* pointer, size_t size, size_t align), (pointer, size, align))
VALIDATE_COUNTING_FREE(CountingItaniumSizedAlignedDelete, originalItaniumSizedAlignedDelete,
                       (void* pointer, size_t size, size_t align), (pointer, size, align))
#undef VALIDATE_COUNTING_ALLOC
#undef VALIDATE_COUNTING_FREE

char* __cdecl CountingStrdupPlain(const char* text)
{
  // "strdup" and "_strdup" are separate imports, and a module may have both, so each needs its own
  // original.
  NoteAllocation();
  return originalStrdupPlain(text);
}
wchar_t* __cdecl CountingWcsdup(const wchar_t* text)
{
  NoteAllocation();
  return originalWcsdup(text);
}

// Ties an import's name to the variable that keeps the real function and to the forwarder that
// replaces it. original points at the typed variable through a void**, which lets PatchEntry fill
// in any signature with the same code.
struct Hook
{
  const char* name;
  void** original;
  void* replacement;
};

// The casts hide the types from the compiler: a forwarder paired with the wrong original would
// compile and go wrong only when the plugin calls it. The C++ names also spell the width of size_t
// ("_K" or "y" in 64-bit code, "I" or "j" in 32-bit code), which is why the table below holds a
// set for each.
#define VALIDATE_HOOK(name, original, replacement)                                   \
  {                                                                                  \
    name, reinterpret_cast<void**>(&original), reinterpret_cast<void*>(&replacement) \
  }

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
    VALIDATE_HOOK("strdup", originalStrdupPlain, CountingStrdupPlain),
    VALIDATE_HOOK("_wcsdup", originalWcsdup, CountingWcsdup),
    VALIDATE_HOOK("_recalloc", originalRecalloc, CountingRecalloc),
    VALIDATE_HOOK("_malloc_base", originalMallocBase, CountingMallocBase),
    VALIDATE_HOOK("_calloc_base", originalCallocBase, CountingCallocBase),
    VALIDATE_HOOK("_realloc_base", originalReallocBase, CountingReallocBase),
    VALIDATE_HOOK("_free_base", originalFreeBase, CountingFreeBase),
#if defined(_WIN64)
    VALIDATE_HOOK("??2@YAPEAX_K@Z", originalNew, CountingNew),
    VALIDATE_HOOK("??_U@YAPEAX_K@Z", originalNewArray, CountingNewArray),
    VALIDATE_HOOK("??3@YAXPEAX@Z", originalDelete, CountingDelete),
    VALIDATE_HOOK("??_V@YAXPEAX@Z", originalDeleteArray, CountingDeleteArray),
    VALIDATE_HOOK("??2@YAPEAX_KAEBUnothrow_t@std@@@Z", originalNothrowNew, CountingNothrowNew),
    VALIDATE_HOOK("??_U@YAPEAX_KAEBUnothrow_t@std@@@Z", originalNothrowNewArray, CountingNothrowNewArray),
    VALIDATE_HOOK("??2@YAPEAX_KW4align_val_t@std@@@Z", originalAlignedNew, CountingAlignedNew),
    VALIDATE_HOOK("??_U@YAPEAX_KW4align_val_t@std@@@Z", originalAlignedNewArray, CountingAlignedNewArray),
    VALIDATE_HOOK("??2@YAPEAX_KW4align_val_t@std@@AEBUnothrow_t@1@@Z", originalAlignedNothrowNew,
                  CountingAlignedNothrowNew),
    VALIDATE_HOOK("??3@YAXPEAX_K@Z", originalSizedDelete, CountingSizedDelete),
    VALIDATE_HOOK("??_V@YAXPEAX_K@Z", originalSizedDeleteArray, CountingSizedDeleteArray),
    VALIDATE_HOOK("??3@YAXPEAXW4align_val_t@std@@@Z", originalAlignedDelete, CountingAlignedDelete),
    VALIDATE_HOOK("??_V@YAXPEAXW4align_val_t@std@@@Z", originalAlignedDeleteArray, CountingAlignedDeleteArray),
    VALIDATE_HOOK("??3@YAXPEAX_KW4align_val_t@std@@@Z", originalSizedAlignedDelete, CountingSizedAlignedDelete),
    VALIDATE_HOOK("??3@YAXPEAXAEBUnothrow_t@std@@@Z", originalNothrowDelete, CountingNothrowDelete),
    // A plugin built with a shared GNU C++ runtime imports the Itanium names.
    VALIDATE_HOOK("_Znwy", originalItaniumNew, CountingItaniumNew),
    VALIDATE_HOOK("_Znay", originalItaniumNewArray, CountingItaniumNewArray),
    VALIDATE_HOOK("_ZnwyRKSt9nothrow_t", originalItaniumNothrowNew, CountingItaniumNothrowNew),
    VALIDATE_HOOK("_ZnayRKSt9nothrow_t", originalItaniumNothrowNewArray, CountingItaniumNothrowNewArray),
    VALIDATE_HOOK("_ZnwySt11align_val_t", originalItaniumAlignedNew, CountingItaniumAlignedNew),
    VALIDATE_HOOK("_ZnaySt11align_val_t", originalItaniumAlignedNewArray, CountingItaniumAlignedNewArray),
    VALIDATE_HOOK("_ZnwySt11align_val_tRKSt9nothrow_t", originalItaniumAlignedNothrowNew,
                  CountingItaniumAlignedNothrowNew),
    VALIDATE_HOOK("_ZdlPvy", originalItaniumSizedDelete, CountingItaniumSizedDelete),
    VALIDATE_HOOK("_ZdaPvy", originalItaniumSizedDeleteArray, CountingItaniumSizedDeleteArray),
    VALIDATE_HOOK("_ZdlPvySt11align_val_t", originalItaniumSizedAlignedDelete, CountingItaniumSizedAlignedDelete),
#else
    VALIDATE_HOOK("??2@YAPAXI@Z", originalNew, CountingNew),
    VALIDATE_HOOK("??_U@YAPAXI@Z", originalNewArray, CountingNewArray),
    VALIDATE_HOOK("??3@YAXPAX@Z", originalDelete, CountingDelete),
    VALIDATE_HOOK("??_V@YAXPAX@Z", originalDeleteArray, CountingDeleteArray),
    VALIDATE_HOOK("??2@YAPAXIABUnothrow_t@std@@@Z", originalNothrowNew, CountingNothrowNew),
    VALIDATE_HOOK("??_U@YAPAXIABUnothrow_t@std@@@Z", originalNothrowNewArray, CountingNothrowNewArray),
    VALIDATE_HOOK("??2@YAPAXIW4align_val_t@std@@@Z", originalAlignedNew, CountingAlignedNew),
    VALIDATE_HOOK("??_U@YAPAXIW4align_val_t@std@@@Z", originalAlignedNewArray, CountingAlignedNewArray),
    VALIDATE_HOOK("??2@YAPAXIW4align_val_t@std@@ABUnothrow_t@1@@Z", originalAlignedNothrowNew,
                  CountingAlignedNothrowNew),
    VALIDATE_HOOK("??3@YAXPAXI@Z", originalSizedDelete, CountingSizedDelete),
    VALIDATE_HOOK("??_V@YAXPAXI@Z", originalSizedDeleteArray, CountingSizedDeleteArray),
    VALIDATE_HOOK("??3@YAXPAXW4align_val_t@std@@@Z", originalAlignedDelete, CountingAlignedDelete),
    VALIDATE_HOOK("??_V@YAXPAXW4align_val_t@std@@@Z", originalAlignedDeleteArray, CountingAlignedDeleteArray),
    VALIDATE_HOOK("??3@YAXPAXIW4align_val_t@std@@@Z", originalSizedAlignedDelete, CountingSizedAlignedDelete),
    VALIDATE_HOOK("??3@YAXPAXABUnothrow_t@std@@@Z", originalNothrowDelete, CountingNothrowDelete),
    VALIDATE_HOOK("_Znwj", originalItaniumNew, CountingItaniumNew),
    VALIDATE_HOOK("_Znaj", originalItaniumNewArray, CountingItaniumNewArray),
    VALIDATE_HOOK("_ZnwjRKSt9nothrow_t", originalItaniumNothrowNew, CountingItaniumNothrowNew),
    VALIDATE_HOOK("_ZnajRKSt9nothrow_t", originalItaniumNothrowNewArray, CountingItaniumNothrowNewArray),
    VALIDATE_HOOK("_ZnwjSt11align_val_t", originalItaniumAlignedNew, CountingItaniumAlignedNew),
    VALIDATE_HOOK("_ZnajSt11align_val_t", originalItaniumAlignedNewArray, CountingItaniumAlignedNewArray),
    VALIDATE_HOOK("_ZnwjSt11align_val_tRKSt9nothrow_t", originalItaniumAlignedNothrowNew,
                  CountingItaniumAlignedNothrowNew),
    VALIDATE_HOOK("_ZdlPvj", originalItaniumSizedDelete, CountingItaniumSizedDelete),
    VALIDATE_HOOK("_ZdaPvj", originalItaniumSizedDeleteArray, CountingItaniumSizedDeleteArray),
    VALIDATE_HOOK("_ZdlPvjSt11align_val_t", originalItaniumSizedAlignedDelete, CountingItaniumSizedAlignedDelete),
#endif
    VALIDATE_HOOK("_ZdlPv", originalItaniumDelete, CountingItaniumDelete),
    VALIDATE_HOOK("_ZdaPv", originalItaniumDeleteArray, CountingItaniumDeleteArray),
    VALIDATE_HOOK("_ZdlPvSt11align_val_t", originalItaniumAlignedDelete, CountingItaniumAlignedDelete),
    VALIDATE_HOOK("_ZdaPvSt11align_val_t", originalItaniumAlignedDeleteArray, CountingItaniumAlignedDeleteArray),
    VALIDATE_HOOK("_ZdlPvRKSt9nothrow_t", originalItaniumNothrowDelete, CountingItaniumNothrowDelete),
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

// The names patched so far, separated by commas, without repeats and in the order they were found.
// While it is empty, both Watch functions report failure.
std::string watchedNames;

// Compares whole names, including case and decoration, and answers null for an import that is not
// watched. The search is linear, but it runs only while a module is patched, not while calls are
// counted.
const Hook* FindHook(const char* name)
{
  for (const Hook& hook : kHooks)
    if (!std::strcmp(hook.name, name))
      return &hook;
  return nullptr;
}

// Overwrites one import slot. The page that holds it may be read-only, so it is made writable for
// the single store and then gets its old protection back. On false the slot is unchanged.
bool Patch(void** slot, void* value)
{
  DWORD oldProtection = 0;
  if (!VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &oldProtection))
    return false;
  *slot = value;
  // VirtualProtect fails without a place for the previous protection, so the variable is passed
  // again although its new value is not used.
  VirtualProtect(slot, sizeof(void*), oldProtection, &oldProtection);
  FlushInstructionCache(GetCurrentProcess(), slot, sizeof(void*));
  return true;
}

void PatchEntry(const char* name, void** slot)
{
  const Hook* hook = FindHook(name);
  // The second test makes patching the same module again harmless. Without it, the forwarder would
  // be stored as its own original and would call itself without end.
  if (!hook || *slot == hook->replacement)
    return;
  // One original per name: a second allocator of the same name (another
  // runtime DLL) would need its own forwarder, so it stays unwatched.
  if (*hook->original && *hook->original != *slot)
    return;
  // The original must be stored before the slot changes: from that moment a call may arrive on
  // another thread, and the forwarder would otherwise jump to a null address.
  void* original = *slot;
  *hook->original = original;
  // A name is listed only after its slot has really been changed, so the result line names no
  // allocator that goes unwatched because of a failed write.
  if (!Patch(slot, hook->replacement))
    return;
  // Several DLLs can supply the same name, and it should be listed once. The commas on both sides
  // force whole names to match: ",malloc," is not found in ",_aligned_malloc,", because an
  // underscore stands before that malloc.
  if (("," + watchedNames + ",").find(std::string(",") + name + ",") != std::string::npos)
    return;
  if (!watchedNames.empty())
    watchedNames += ",";
  watchedNames += name;
}

// Walks the import table of a loaded module and offers each named entry to PatchEntry. Returns how
// many entries changed, or -1 when the headers are not those of a PE image. 0 is no error: the
// module may import nothing, nothing known, or be patched already.
int PatchImports(BYTE* base)
{
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE)
    return -1;
  // The DOS header at the start of the image only tells where the real headers lie. Offsets in a
  // loaded image are relative to its base, so each one below is added to base.
  const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE)
    return -1;
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!directory.VirtualAddress)
    return 0;
  int patched = 0;
  // There is one descriptor per imported DLL. The array has no count; an entry with a zero Name
  // ends it.
  for (const IMAGE_IMPORT_DESCRIPTOR* import =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
       import->Name; ++import) {
    if (!import->OriginalFirstThunk)
      continue;  // names lost: nothing to match
    // Two arrays that run in parallel. The first still holds the names, while the loader has
    // overwritten the second with the functions' addresses. Both must advance together, or a name
    // would be paired with another function's slot.
    const IMAGE_THUNK_DATA* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
    IMAGE_THUNK_DATA* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      // An import by number carries no name, so it cannot be matched and stays unwatched.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
        continue;
      // For an import by name, the entry holds the offset of a small record: a hint number
      // followed by the name as text ending in zero.
      const IMAGE_IMPORT_BY_NAME* byName =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      const char* name = reinterpret_cast<const char*>(byName->Name);
      void** slot = reinterpret_cast<void**>(&slots->u1.Function);
      // PatchEntry has several reasons to leave a slot alone and returns none of them, so a change
      // is recognized by comparing the slot before and after.
      void* before = *slot;
      PatchEntry(name, slot);
      if (*slot != before)
        ++patched;
    }
  }
  return patched;
}

}  // namespace

bool WatchModuleAllocations(const void* addressInModule, std::string* why)
{
  HMODULE module = nullptr;
  // The first flag makes Windows take the second argument as an address inside the module rather
  // than a name, which is why a code address is cast to a string type. The second flag leaves the
  // module's reference count alone, so no FreeLibrary is owed and the plugin can still be
  // unloaded.
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCSTR>(addressInModule), &module) ||
      !module) {
    *why = "the plugin's module was not found";
    return false;
  }
  // A plugin linked into this program shares its import table, and patching that would count the
  // host's own calls along with the plugin's. WatchOwnAllocations is the way to ask for exactly
  // that.
  if (module == GetModuleHandleA(nullptr)) {
    *why = "the plugin lives in the validator itself";
    return false;
  }
  // A module handle is the address at which the module's image begins.
  int patched = PatchImports(reinterpret_cast<BYTE*>(module));
  if (patched < 0) {
    *why = "the plugin's module has no readable import table";
    return false;
  }
  // Asks for the names rather than for patched, because watching the same module a second time
  // changes 0 entries and should still succeed.
  if (watchedNames.empty()) {
    *why = "the plugin imports no allocator this validator knows";
    return false;
  }
  return true;
}

// Patches the import table of the running program. Calls that DLLs make go through their own
// tables and are not seen.
bool WatchOwnAllocations(std::string* why)
{
  if (PatchImports(reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr))) < 0 || watchedNames.empty()) {
    *why = "this program imports no allocator this counter knows";
    return false;
  }
  return true;
}

// The first call in the process also allocates the TLS slot. Until then the forwarders of a
// patched module only pass calls on.
void BeginCounting(CountingRole role)
{
  SetCountingHere(static_cast<int>(role) + 1);
}
// Clears the mark of the calling thread alone, so it must run on the thread that began counting.
void EndCounting()
{
  SetCountingHere(0);
}

PauseCounting::PauseCounting() : wasCounting(CountingHere())
{
  // A thread that is not counting has nothing to clear, so a pause there writes nothing and does
  // not allocate the TLS slot.
  if (wasCounting)
    SetCountingHere(0);
}

PauseCounting::~PauseCounting()
{
  // Puts back the role that was active before. After a nested pause wasCounting is 0, and the
  // thread stays paused until the outer scope ends.
  if (wasCounting)
    SetCountingHere(wasCounting);
}

// Writes the list with a space after each comma: "malloc,free" becomes "plugin imports malloc,
// free". The names appear as the import table spells them, decoration included.
std::string WatchedAllocatorsDescription()
{
  std::string names;
  for (char c : watchedNames)
    names += c == ',' ? std::string(", ") : std::string(1, c);
  return "plugin imports " + names;
}

}  // namespace validate
