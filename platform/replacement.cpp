#include "platform/replacement.h"

namespace tobrino {

bool Replacement::Write(const void* data, std::size_t bytes) {
  const bool ok = !failed_ && file_->Write(data, bytes);
  failed_ = !ok;
  return ok;
}

bool Replacement::Close() {
  if (failed_ || (durable_ && !file_->MakeDurable())) return false;
  failed_ = file_->PutInPlace(path_.c_str(), Naming::kUser).status != Placing::Status::kPlaced;
  return !failed_;
}

std::unique_ptr<Replacement> OpenReplacement(FileSystem& files, const std::string& path,
                                             const ReplaceOptions& options) {
  if (path.empty()) return nullptr;
  std::string reason;
  std::unique_ptr<PendingFile> file = files.NewFileFor(path.c_str(), Naming::kUser, reason);
  // Only a file is replaced: a device or a FIFO under the name stays as it is.
  if (!file || file->Straight() || !file->MayPlace(path.c_str(), Naming::kUser)) return nullptr;
  return std::make_unique<Replacement>(std::move(file), path, options.durable);
}

bool ReplaceWhole(FileSystem& files, const std::string& path, std::string_view content,
                  const ReplaceOptions& options) {
  const std::unique_ptr<Replacement> file = OpenReplacement(files, path, options);
  return file && file->Write(content.data(), content.size()) && file->Close();
}

}  // namespace tobrino
