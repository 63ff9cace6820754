// What the conversion needs from the platform besides its host: files, and
// threads. Nothing in this directory includes an OS header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace tobrino {

// A file opened for reading.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `bytes` bytes; fewer only at the end of the file or on a
  // failure. Returns the number read, or -1 when nothing could be read.
  virtual std::int64_t Read(void* into, std::size_t bytes) = 0;
  // Moves relative to the current position. Returns false when the position
  // cannot be moved there (before the start of the file, say).
  virtual bool Move(std::int64_t distance) = 0;
  // The current position and the size of the file, in bytes.
  virtual std::int64_t Position() = 0;
  virtual std::int64_t Size() = 0;
  // Reads up to `bytes` bytes from `offset`, apart from the current position;
  // several threads may read at once. Returns the number read (fewer only at
  // the end of the file or on a failure), or -1 when nothing could be read.
  virtual std::int64_t ReadAt(std::int64_t offset, void* into, std::size_t bytes) = 0;
  // False for a stream (a pipe, a terminal, standard input from either): it
  // can only be read once, in order, with Read; Move, Position, Size and
  // ReadAt are not used on it.
  virtual bool Seekable() { return true; }
};

// A file opened for writing.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Returns true only when every byte was written.
  virtual bool Write(const void* data, std::size_t bytes) = 0;
  // Closes the file; false when the close reports a failure. The destructor
  // closes a file that was not closed.
  virtual bool Close() = 0;
};

enum class OpenFailure { kNone, kNotFound, kOther };

// Opens and writes files. Paths are NUL-terminated byte strings in the
// platform's own encoding.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file for reading, without sharing.
  virtual std::unique_ptr<ByteSource> OpenForReading(const char* path, OpenFailure& failure) = 0;
  // Whether anything (a file, a folder, a link) stands under `path`.
  virtual bool Exists(const char* path) = 0;
  // A file to write under `path`, in one step: a new file is created, an
  // existing one is replaced safely. Its bytes are the file's once Close has
  // succeeded; when a write or the close fails, nothing of them stays: a
  // file the name did not name before is gone, an existing one keeps what it
  // held. nullptr when no file can be written there.
  virtual std::unique_ptr<ByteSink> CreateOrReplace(const char* path) = 0;
};

// A thread started by Threads::Start. Destroying it waits until its work has
// returned.
class WorkerThread {
 public:
  virtual ~WorkerThread() = default;
};

// A count that one thread raises and other threads wait for. Everything the
// raising thread wrote before Raise is visible to a waiter once WaitFor
// returns.
class ReadyCount {
 public:
  virtual ~ReadyCount() = default;
  // Raises the count to `count` (a lower one leaves it as it is) and wakes
  // the waiters.
  virtual void Raise(std::int64_t count) = 0;
  // Returns once the count is at least `count`.
  virtual void WaitFor(std::int64_t count) = 0;
};

// Starting threads and waiting between them, as the platform does it.
class Threads {
 public:
  virtual ~Threads() = default;
  // Runs `work` on a thread of its own; nullptr when no thread can be had.
  virtual std::unique_ptr<WorkerThread> Start(std::function<void()> work) = 0;
  // How many threads of this process can run at the same time (the
  // processors it may use), at least 1.
  virtual int Concurrency() = 0;
  virtual std::unique_ptr<ReadyCount> NewReadyCount() = 0;
};

}  // namespace tobrino
