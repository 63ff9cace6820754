// Threads of the platform itself: _beginthreadex, and a slim lock with a
// condition variable to wait on.
#include "platform/threads.h"

#include <process.h>
#include <windows.h>

namespace tobrino {

namespace {

class Worker final : public WorkerThread {
 public:
  explicit Worker(std::function<void()> work) : work_(std::move(work)) {}
  ~Worker() override {
    if (handle_ != nullptr) {
      WaitForSingleObject(handle_, INFINITE);
      CloseHandle(handle_);
    }
  }
  bool Begin() {
    const std::uintptr_t h = _beginthreadex(nullptr, 0, &Worker::Body, this, 0, nullptr);
    handle_ = reinterpret_cast<HANDLE>(h);
    return handle_ != nullptr;
  }

 private:
  static unsigned __stdcall Body(void* self) {
    static_cast<Worker*>(self)->work_();
    return 0;
  }
  std::function<void()> work_;
  HANDLE handle_ = nullptr;
};

class Count final : public ReadyCount {
 public:
  void Raise(std::int64_t count) override {
    AcquireSRWLockExclusive(&lock_);
    if (count > count_) count_ = count;
    ReleaseSRWLockExclusive(&lock_);
    WakeAllConditionVariable(&changed_);
  }
  void WaitFor(std::int64_t count) override {
    AcquireSRWLockExclusive(&lock_);
    while (count_ < count) SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
    ReleaseSRWLockExclusive(&lock_);
  }
  bool WaitForAtMost(std::int64_t count, int milliseconds) override {
    const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    AcquireSRWLockExclusive(&lock_);
    for (ULONGLONG now = GetTickCount64(); count_ < count && now < until; now = GetTickCount64()) {
      SleepConditionVariableSRW(&changed_, &lock_, static_cast<DWORD>(until - now), 0);
    }
    const bool reached = count_ >= count;
    ReleaseSRWLockExclusive(&lock_);
    return reached;
  }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
  std::int64_t count_ = 0;
};

}  // namespace

void GiveLargeBuffersBack() {}

std::unique_ptr<WorkerThread> SystemThreads::Start(std::function<void()> work) {
  auto worker = std::make_unique<Worker>(std::move(work));
  if (!worker->Begin()) return nullptr;
  return worker;
}

std::unique_ptr<ReadyCount> SystemThreads::NewReadyCount() {
  return std::make_unique<Count>();
}

int SystemThreads::Concurrency() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 1;
  int count = 0;
  for (; process != 0; process &= process - 1) ++count;
  return count;
}

}  // namespace tobrino
