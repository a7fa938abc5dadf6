#include "core/IReentrantLock.h"

#include <mutex>
#include <new>

static_assert(sizeof(std::recursive_mutex) <= 64, "storage too small for the mutex");
static_assert(alignof(std::recursive_mutex) <= 16, "storage alignment too small for the mutex");

static std::recursive_mutex& MutexIn(unsigned char* storage)
{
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

bool IReentrantLock::TryLock()
{
  return MutexIn(storage).try_lock();
}

void IReentrantLock::WaitAndLock()
{
  MutexIn(storage).lock();
}

void IReentrantLock::Unlock()
{
  MutexIn(storage).unlock();
}
