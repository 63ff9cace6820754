// The AU file on its way to the disk. Its bytes go, in order, into a pending
// file beside the name it is meant for, which gets a name only once saving is
// agreed, so that no moment shows a part of it under any name. Where no
// pending file can be made there, or writing to it fails part-way (a full
// disk), the bytes go on in memory, those already written read back first:
// the user still meets the access message and another name, and loses
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "conversion/heap_array.h"
#include "conversion/platform.h"

namespace tobrino {

class OutputSpool {
 public:
  // `size`: the bytes of the whole file, meant for `target`, named as
  // `naming` says. `mayHoldInMemory`, where given, is asked before the
  // bytes first go to memory, and may wait: they go there only when it
  // returns true.
  OutputSpool(FileSystem& files, const std::string& target, Naming naming, std::uint64_t size,
              std::function<bool()> mayHoldInMemory = {});

  // Appends the next bytes. False only when they can be kept nowhere: not in
  // a file, and not in memory at this moment (mayHoldInMemory said no).
  // Memory for the whole file that cannot be had throws std::bad_alloc.
  bool Append(const void* data, std::size_t bytes);

  // Writes `bytes` bytes over those appended before from `offset` on (a
  // header whose sizes are known only at the end); false where they cannot
  // be (written straight to a stream).
  bool Rewrite(std::uint64_t offset, const void* data, std::size_t bytes);

  // Gives the whole file the name `name`. kPlaced or kFailed (with the
  // platform's reason); a name on another disk gets a copy.
  Placing PutInPlace(const std::string& name, Naming naming);

  // Whether the bytes wait in memory, not in a pending file: none could be
  // made, or writing to it failed (a full disk, say).
  bool InMemory() const { return !file_ && !lost_; }

 private:
  bool ToMemory();
  Placing CopyTo(const std::string& name, Naming naming);

  FileSystem& files_;
  std::function<bool()> mayHoldInMemory_;
  std::unique_ptr<PendingFile> file_;
  std::string reason_;  // why the bytes are not, or no longer, in a file
  HeapArray<std::uint8_t> memory_;
  std::uint64_t size_;
  std::uint64_t written_ = 0;
  bool lost_ = false;  // written straight to a stream that failed: not to be had again
};

}  // namespace tobrino
