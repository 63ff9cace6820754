// What giving a pending file its name came to (conversion/platform.h), as
// both systems' bodies say it: the writing rules' refusals in the system's
// own words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "conversion/platform.h"
#include "platform/system_reason.h"
#include "platform/writing_rules.h"

namespace tobrino {

// Not placed, for `error`; `changed`: the file that would have changed.
Placing PlacingFailed(SystemError error, std::string changed);

// Not placed: the name is on another disk (`error` says so, as a reason for
// a copy that fails there too), or stands for a device.
Placing PlacingElsewhere(SystemError error = 0);

// What placing comes to when `decision` writes nothing under the name
// (`asked`: the name that stands there), or nullopt when it makes or
// replaces the name: a device is elsewhere, a refusal a failure.
std::optional<Placing> NotPlaced(const Decision& decision, const Entry& entry,
                                 const std::string& asked);

// Whether `decision` makes or replaces the name.
bool Places(const Decision& decision);

// A device, a FIFO or a stream the user named, written as the bytes come:
// nothing to read back, in place under its name from the start. A body
// gives the writing and the closing.
class StraightFile : public PendingFile {
 public:
  explicit StraightFile(std::string name) : name_(std::move(name)) {}
  bool Write(const void* data, std::size_t bytes) final;
  bool ReadBack(std::uint64_t, void*, std::size_t) final { return false; }
  Placing PutInPlace(const char* path, Naming naming) final;
  std::string FailureReason() final { return SystemReason(error_); }
  bool Straight() final { return true; }

 protected:
  // 0, or the system's error.
  virtual SystemError WriteOut(const void* data, std::size_t bytes) = 0;
  virtual SystemError CloseOut() = 0;

 private:
  std::string name_;
  SystemError error_ = 0;
  bool closed_ = false;
};

// The system's error for a refusal; 0 for none.
SystemError ErrorOf(Denial denial);

// The system's error for a refusal of `decision` at `entry`: the system's
// own where it gave one (a file another program holds, say).
SystemError ErrorOfRefusal(const Decision& decision, const Entry& entry);

}  // namespace tobrino
