#include "platform/input_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

namespace tobrino {

namespace {

std::string Join(const std::string& folder, const std::string& name) {
  return (!folder.empty() && folder.back() != '/') ? folder + "/" + name : folder + name;
}

EntryKind KindOfEntry(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return EntryKind::kOther;
  if (S_ISLNK(st.st_mode)) {
    // A link counts as what it leads to, except that a folder is not gone
    // into through one: a link may lead back up the tree.
    if (::stat(path.c_str(), &st) != 0) return EntryKind::kOther;
    if (S_ISDIR(st.st_mode)) return EntryKind::kLinkToFolder;
  }
  if (S_ISDIR(st.st_mode)) return EntryKind::kFolder;
  // A FIFO or a device named x.wav would hold the run up or read forever.
  return S_ISREG(st.st_mode) ? EntryKind::kFile : EntryKind::kOther;
}

}  // namespace

PathKind DiskInputFiles::Kind(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    return (errno == ENOENT || errno == ENOTDIR) ? PathKind::kMissing : PathKind::kOther;
  }
  if (S_ISDIR(st.st_mode)) return PathKind::kFolder;
  return S_ISREG(st.st_mode) ? PathKind::kFile : PathKind::kOther;
}

std::optional<std::vector<FolderEntry>> DiskInputFiles::List(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<FolderEntry> entries;
  bool failed = false;
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(dir);
    if (e == nullptr) {
      failed = errno != 0;
      break;
    }
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back(FolderEntry{name, KindOfEntry(Join(folder, name)), name[0] == '.'});
  }
  ::closedir(dir);
  if (failed) return std::nullopt;
  return entries;
}

std::vector<FolderEntry> DiskInputFiles::Match(const std::string&) {
  return {};
}

std::string OutputNameOf(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) absolute = path;
  return absolute.lexically_normal().string();
}

}  // namespace tobrino
