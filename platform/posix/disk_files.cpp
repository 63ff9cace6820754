/*
 * Answers questions about paths on disk and opens the files of a conversion. What concerns an
 * output name goes through Resolve or NewPendingFile, which follow links one at a time under the
 * writing rules; reading, identity and the early check leave links to the kernel.
 */
#include "platform/disk_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/pending_file.h"
#include "platform/posix/names.h"
#include "platform/posix/posix_files.h"
#include "platform/system_reason.h"

namespace tobrino {

std::unique_ptr<ByteSource> DiskFiles::OpenForReading(const char* path, OpenFailure& failure) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // ENOTDIR is a missing file too: nothing can stand under "a.wav/b.wav" while a.wav is a file.
    failure.kind = (errno == ENOENT || errno == ENOTDIR) ? OpenFailure::Kind::kNotFound
                                                         : OpenFailure::Kind::kOther;
    failure.reason = SystemReason(static_cast<SystemError>(errno));
    return nullptr;
  }
  failure = OpenFailure{};
  return SourceOnDescriptor(fd);
}

std::optional<std::string> DiskFiles::Existing(const char* path, Naming naming) {
  // A folder on the way that cannot be opened holds nothing to ask about:
  // writing there fails, and says why.
  const std::optional<Resolved> r = Resolve(path, naming);
  if (!r || !AskedAbout(r->decision)) return std::nullopt;
  return r->asked;
}

std::optional<FileIdentity> DiskFiles::IdentityOf(const char* path) {
  struct stat st;
  if (::stat(path, &st) != 0) return std::nullopt;
  // An inode number is unique only within its device, so both are kept; hard links to one file
  // give equal identities.
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool DiskFiles::MayConvertEarly(const char* wavPath, const char* auPath) {
  struct stat st;
  if (::stat(wavPath, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const std::string au = auPath;
  const std::size_t slash = au.rfind('/');
  // The slash stays in the folder, so "/a.au" gives "/" and not an empty path, and "out/a.au"
  // gives "out/".
  const std::string folder = slash == std::string::npos ? "." : au.substr(0, slash + 1);
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::unique_ptr<PendingFile> DiskFiles::NewFileFor(const char* target, Naming naming,
                                                   std::string& reason) {
  return NewPendingFile(target, naming, reason);
}

}  // namespace tobrino
