/*
 * Makes a target's folders below `folder_` before the wrapped file system is asked for the pending
 * file.
 */
#include "platform/posix/output_folders.h"

#include "platform/posix/posix_files.h"

namespace tobrino {

std::unique_ptr<PendingFile> FolderMakingFiles::NewFileFor(const char* target, Naming naming,
                                                           std::string& reason) {
  const std::string name = target;
  // The "/" that ends `folder_` keeps "output/a.au" from matching "out/".
  if (!folder_.empty() && name.compare(0, folder_.size(), folder_) == 0) {
    MakeFoldersFor(name, 0777);
  }
  return files_.NewFileFor(target, naming, reason);
}

}  // namespace tobrino
