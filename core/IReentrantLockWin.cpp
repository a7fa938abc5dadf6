/*
 * Implements the platform primitives with a critical section, which its owning thread may enter
 * repeatedly, built inside the lock's own byte storage.
 */
#include "core/IReentrantLock.h"

#include <new>
#include <windows.h>

// The limits repeat the storage member's size and alignment; change them together.
static_assert(sizeof(CRITICAL_SECTION) <= 64, "storage too small for the critical section");
static_assert(alignof(CRITICAL_SECTION) <= 16, "storage alignment too small for the critical section");

static CRITICAL_SECTION* SectionIn(unsigned char* storage)
{
  return std::launder(reinterpret_cast<CRITICAL_SECTION*>(storage));
}

IReentrantLock::IReentrantLock()
{
  InitializeCriticalSection(new (storage) CRITICAL_SECTION());
}

IReentrantLock::~IReentrantLock()
{
  DeleteCriticalSection(SectionIn(storage));
}

bool IReentrantLock::TryAcquire()
{
  // Also succeeds when the calling thread already owns the section, so nested TryLock calls work.
  return TryEnterCriticalSection(SectionIn(storage)) != 0;
}

void IReentrantLock::WaitAndLock()
{
  EnterCriticalSection(SectionIn(storage));
}

void IReentrantLock::Release()
{
  LeaveCriticalSection(SectionIn(storage));
}

uintptr_t IReentrantLock::CurrentThreadTag()
{
  return static_cast<uintptr_t>(GetCurrentThreadId());
}
