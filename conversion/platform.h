// What the conversion needs from the platform besides its host: files, and
// threads. Nothing in this directory includes an OS header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tobrino {

// A file opened for reading.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `bytes` bytes; fewer only at the end of the file. Returns
  // the number read, or -1 when a read fails (whatever came before it).
  virtual std::int64_t Read(void* into, std::size_t bytes) = 0;
  // Moves relative to the current position. Returns false when the position
  // cannot be moved there (before the start of the file, say).
  virtual bool Move(std::int64_t distance) = 0;
  // The current position and the size of the file, in bytes.
  virtual std::int64_t Position() = 0;
  virtual std::int64_t Size() = 0;
  // Reads up to `bytes` bytes from `offset`, apart from the current position;
  // several threads may read at once. Returns the number read (fewer only at
  // the end of the file), or -1 when a read fails.
  virtual std::int64_t ReadAt(std::int64_t offset, void* into, std::size_t bytes) = 0;
  // False for a stream (a pipe, a terminal, standard input from either): it
  // can only be read once, in order, with Read and ReadWithin; Move,
  // Position, Size and ReadAt are not used on it.
  virtual bool Seekable() { return true; }
  // A stream's Read that waits for its bytes no longer than about
  // `milliseconds`: the number read, fewer than asked (none included) where
  // no more came in that time, or -1 when a read fails; `ended` is set once
  // the stream has ended. By default a Read, which waits as long as it
  // takes.
  virtual std::int64_t ReadWithin(void* into, std::size_t bytes, int milliseconds, bool& ended) {
    (void)milliseconds;
    const std::int64_t got = Read(into, bytes);
    ended = got >= 0 && static_cast<std::size_t>(got) < bytes;
    return got;
  }
  // Why a read failed, in the platform's own words (empty where it gives
  // none), once one has; nullopt while none has.
  virtual std::optional<std::string> ReadFailure() { return std::nullopt; }
};

// Why a file could not be opened for reading.
struct OpenFailure {
  enum class Kind { kNone, kNotFound, kOther };
  Kind kind = Kind::kNone;
  std::string reason;  // the platform's own words; empty where it gives none
};

// Who gave an AU file its name, which decides what a link under it means.
enum class Naming {
  // The program: beside the WAV file, or in a folder the user named. A link
  // under the name is replaced as a name (the link goes, what it leads to is
  // untouched); a device or a FIFO there is not written.
  kDerived,
  // The user: the file named for the output, or chosen as another name. A
  // link is followed, as a shell's redirection follows it; a device or a
  // FIFO named as it stands is written straight.
  kUser,
};

// What giving a pending file its name came to.
struct Placing {
  enum class Status {
    kPlaced,     // the file is under its name, whole
    kFailed,     // it is not; whatever was under the name is as it was
    kElsewhere,  // the name is on another disk, or is a device: the file cannot be moved there
  };
  Status status = Status::kFailed;
  std::string reason;           // kFailed: the platform's own words, or empty
  bool otherLinksKept = false;  // kPlaced over a file of several hard links:
                                // its other names keep the old bytes
  // The file that changed, or would have: the name given, or the file a link
  // the user named leads to. Empty: the name given.
  std::string changed;
};

// The AU file while it is written: a new file that no other program looks
// for, beside the name it is meant for (for a link the user named, beside
// the file it leads to), used only through what was opened when it was
// made, and given its name only once saving is agreed. Destroyed before it
// has been placed, it is removed. A device, a FIFO or the standard output
// stands for itself instead, written straight.
class PendingFile {
 public:
  virtual ~PendingFile() = default;
  // Appends every byte; false when they cannot all be written (a full disk).
  virtual bool Write(const void* data, std::size_t bytes) = 0;
  // Reads back `bytes` bytes written before, from `offset` on; false when it
  // cannot.
  virtual bool ReadBack(std::uint64_t offset, void* into, std::size_t bytes) = 0;
  // Gives the file, as written so far, the name `path` in one step: until
  // then the name holds what it held, afterwards the whole new file.
  // `naming` says what a link under the name means. After kFailed or
  // kElsewhere the file is still pending.
  virtual Placing PutInPlace(const char* path, Naming naming) = 0;
  // Why the last Write or ReadBack failed, or why MayPlace said no, in the
  // platform's own words.
  virtual std::string FailureReason() = 0;
  // Writes `bytes` bytes over those written before from `offset` on; false
  // where that cannot be done (a stream written straight: what went out
  // stays out).
  virtual bool WriteAt(std::uint64_t /*offset*/, const void* /*data*/, std::size_t /*bytes*/) {
    return false;
  }
  // Whether the bytes go straight to a device, a FIFO or a stream.
  virtual bool Straight() { return false; }
  // Whether PutInPlace would be allowed to give the file the name `path` as
  // things stand: false for a folder, a file that may not be written, a link
  // to nowhere.
  virtual bool MayPlace(const char* /*path*/, Naming /*naming*/) { return true; }
  // Writes what the file holds through to the disk, and once it is placed
  // its folder too; false when the disk reports a failure.
  virtual bool MakeDurable() { return true; }
};

// A file as the platform tells files apart, whatever names lead to it: the
// same two numbers mean the same file.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Opens, inspects and writes files. Paths are NUL-terminated byte strings in
// the platform's own encoding.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file for reading, without sharing.
  virtual std::unique_ptr<ByteSource> OpenForReading(const char* path, OpenFailure& failure) = 0;
  // What writing under `path`, named as `naming` says, would replace or
  // stand in the way of: nullopt when nothing would (no such name yet; a
  // device, a FIFO or the standard output, written straight or not at all);
  // else the name of the file that would change: `path`, or the file a link
  // the user named leads to.
  virtual std::optional<std::string> Existing(const char* path, Naming naming) = 0;
  // The file under `path`, through links; nullopt when there is none.
  virtual std::optional<FileIdentity> IdentityOf(const char* path) = 0;
  // A new pending file for `target`, in the folder it will be placed in; for
  // a device, a FIFO or the standard output the user named, the target
  // itself, written straight. nullptr, with `reason`, when none can be made.
  virtual std::unique_ptr<PendingFile> NewFileFor(const char* target, Naming naming,
                                                  std::string& reason) = 0;
  // Whether the WAV file at `wavPath` may be read and converted into a
  // pending file for `auPath` (a name of the program's) before its turn, with
  // nothing to show for it until the file is placed: a plain file, whose
  // reading waits for no one (a FIFO waits for its writer, a device may never
  // end), and an AU file whose folder is there already (a folder made for it
  // would show). False where the platform cannot tell.
  virtual bool MayConvertEarly(const char* /*wavPath*/, const char* /*auPath*/) { return false; }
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
  // The same, waiting about `milliseconds` at most: false when the count is
  // still below `count` then.
  virtual bool WaitForAtMost(std::int64_t count, int milliseconds) = 0;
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
