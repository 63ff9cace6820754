/*
 * Writes new content to a pending file and gives it the target's name only at the end.
 * OpenReplacement refuses targets that may not be replaced before a byte is written, then Write is
 * called as often as needed and Close once. The first failure sticks: later writes are refused and
 * Close places nothing. ReplaceWhole runs the whole sequence for content already in memory.
 */
#include "platform/replacement.h"

#include "platform/system_reason.h"

namespace tobrino {

bool Replacement::Write(const void* data, std::size_t bytes) {
  // After a failure the file is not touched again, so the reason kept below is that of the first
  // failure.
  const bool ok = !failed_ && file_->Write(data, bytes);
  if (!ok && !failed_) reason_ = file_->FailureReason();
  failed_ = !ok;
  return ok;
}

bool Replacement::Close() {
  if (failed_) return false;
  // The bytes reach the disk before the name changes hands; the other way round, a power cut could
  // leave the name on a file without its content.
  if (durable_ && !file_->MakeDurable()) {
    failed_ = true;
    reason_ = file_->FailureReason();
    return false;
  }
  const Placing placing = file_->PutInPlace(path_.c_str(), Naming::kUser);
  failed_ = placing.status != Placing::Status::kPlaced;
  if (failed_) reason_ = placing.reason;
  return !failed_;
}

std::unique_ptr<Replacement> OpenReplacement(FileSystem& files, const std::string& path,
                                             const ReplaceOptions& options, std::string* reason) {
  std::string why;
  std::unique_ptr<PendingFile> file;
  if (path.empty()) {
    why = SystemReason(kErrorsOfDenials.notFound);
  } else {
    file = files.NewFileFor(path.c_str(), Naming::kUser, why);
    // Only a file is replaced: a device or a FIFO under the name stays as
    // it is.
    if (file && file->Straight()) {
      why = SystemReason(kErrorsOfDenials.notAFile);
      // Dropping the file leads to the shared failure exit below, with the reason already set.
      file.reset();
    } else if (file && !file->MayPlace(path.c_str(), Naming::kUser)) {
      why = file->FailureReason();
      file.reset();
    }
  }
  if (!file) {
    if (reason != nullptr) *reason = why;
    return nullptr;
  }
  return std::make_unique<Replacement>(std::move(file), path, options.durable);
}

bool ReplaceWhole(FileSystem& files, const std::string& path, std::string_view content,
                  const ReplaceOptions& options, std::string* reason) {
  const std::unique_ptr<Replacement> file = OpenReplacement(files, path, options, reason);
  if (!file) return false;
  if (file->Write(content.data(), content.size()) && file->Close()) return true;
  if (reason != nullptr) *reason = file->FailureReason();
  return false;
}

}  // namespace tobrino
