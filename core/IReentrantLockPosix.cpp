/*
 * Implements the platform primitives with a recursive mutex built inside the lock's own byte
 * storage.
 */
#include "core/IReentrantLock.h"

#include <mutex>
#include <new>
#include <pthread.h>

// Both limits repeat the size and alignment of the storage member in the header; change them
// together.
static_assert(sizeof(std::recursive_mutex) <= 64, "storage too small for the mutex");
static_assert(alignof(std::recursive_mutex) <= 16, "storage alignment too small for the mutex");

static std::recursive_mutex& MutexIn(unsigned char* storage)
{
  // The storage is declared as bytes, so launder is needed to reach the mutex created there.
  return *std::launder(reinterpret_cast<std::recursive_mutex*>(storage));
}

IReentrantLock::IReentrantLock()
{
  new (storage) std::recursive_mutex();
}

IReentrantLock::~IReentrantLock()
{
  MutexIn(storage).~recursive_mutex();
}

bool IReentrantLock::TryAcquire()
{
  return MutexIn(storage).try_lock();
}

void IReentrantLock::WaitAndLock()
{
  MutexIn(storage).lock();
}

void IReentrantLock::Release()
{
  MutexIn(storage).unlock();
}

uintptr_t IReentrantLock::CurrentThreadTag()
{
  return static_cast<uintptr_t>(pthread_self());
}
