/*
 * Turns a decision about a target into the Placing result to report, and finishes files written
 * straight to their target. NotPlaced answers the steps that end without a placement and returns
 * nothing for creating and replacing, the same two steps Places accepts. Refusals pass through
 * ErrorOfRefusal, which falls back on the fixed error ErrorOf gives each denial.
 */
#include "platform/placing.h"

namespace tobrino {

Placing PlacingFailed(SystemError error, std::string changed) {
  return Placing{Placing::Status::kFailed, SystemReason(error), false, std::move(changed)};
}

Placing PlacingElsewhere(SystemError error) {
  Placing placing;
  placing.status = Placing::Status::kElsewhere;
  placing.reason = SystemReason(error);
  return placing;
}

std::optional<Placing> NotPlaced(const Decision& decision, const Entry& entry,
                                 const std::string& asked) {
  switch (decision.step) {
    case Decision::Step::kStraight:
      return PlacingElsewhere();
    case Decision::Step::kRefuse:
    case Decision::Step::kFollow:
      return PlacingFailed(ErrorOfRefusal(decision, entry), asked);
    case Decision::Step::kCreate:
    case Decision::Step::kReplace:
      break;
  }
  return std::nullopt;
}

bool Places(const Decision& decision) {
  return decision.step == Decision::Step::kCreate || decision.step == Decision::Step::kReplace;
}

bool StraightFile::Write(const void* data, std::size_t bytes) {
  error_ = closed_ ? error_ : WriteOut(data, bytes);
  return !closed_ && error_ == 0;
}

Placing StraightFile::PutInPlace(const char* path, Naming) {
  if (name_ != path || closed_) return PlacingElsewhere();
  // Set before closing, so a failed close is not tried again: a second call returns kElsewhere and
  // a later Write returns false.
  closed_ = true;
  if (const SystemError error = CloseOut()) return PlacingFailed(error, path);
  return Placing{Placing::Status::kPlaced, {}, false, {}};
}

SystemError ErrorOfRefusal(const Decision& decision, const Entry& entry) {
  // A denial with a recorded write error reports that exact error; zero means none, and the
  // general one stands in.
  if (decision.denial == Denial::kDenied && entry.writeError != 0) return entry.writeError;
  return ErrorOf(decision.denial);
}

SystemError ErrorOf(Denial denial) {
  switch (denial) {
    case Denial::kNone:
      return 0;
    case Denial::kDenied:
      return kErrorsOfDenials.denied;
    case Denial::kIsFolder:
      return kErrorsOfDenials.isFolder;
    case Denial::kNotAFile:
      return kErrorsOfDenials.notAFile;
    case Denial::kNotFound:
      return kErrorsOfDenials.notFound;
    case Denial::kLoop:
      return kErrorsOfDenials.loop;
  }
  // Reached only by a value no case names, which counts as denied rather than as success.
  return kErrorsOfDenials.denied;
}

}  // namespace tobrino
