// Descriptors and files on a POSIX system, for the bodies of the platform's
// services and the terminal command.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "conversion/platform.h"

namespace tobrino {

// The identity of an open file.
std::optional<FileIdentity> IdentityOfDescriptor(int fd);

// Reads from an open descriptor, which the source then owns and closes: a
// regular file at its start where its bytes lie, anything else as a stream.
// nullptr for a descriptor below 0.
std::unique_ptr<ByteSource> SourceOnDescriptor(int fd);

bool PathExists(const char* path);

// Creates the folder that holds `path`, and the folders above it, where they
// are missing, with `mode` (by default for the user alone) as the umask
// leaves it. False when the folder is not there afterwards.
bool MakeFoldersFor(const std::string& path, unsigned mode = 0700);

// Writes every byte to the descriptor, going on after an interrupt; false
// when a write fails or writes nothing, with errno saying why (ENOSPC for a
// write of nothing).
bool WriteAll(int fd, const void* data, std::size_t bytes);

// A pending file writing straight to an open descriptor, which it owns (the
// standard output's copy, say); it is in place under `name` from the start.
std::unique_ptr<PendingFile> PendingOnDescriptor(int fd, std::string name);

// Takes the lock that a live run holds on its pending file: 0, or errno
// (EAGAIN or EACCES: another holds it).
int TakePendingLock(int fd);

// Reads `bytes` bytes from `offset` on, going on after an interrupt: 0, or
// errno (EIO for an end before them).
int ReadAllAt(int fd, void* into, std::size_t bytes, std::uint64_t offset);

// Writes every byte from `offset` on: 0, or errno (ENOSPC for a write of
// nothing).
int WriteAllAt(int fd, const void* data, std::size_t bytes, std::uint64_t offset);

// Everything the descriptor gives up to its end, going on after an
// interrupt; nullopt when a read fails.
std::optional<std::string> ReadToEnd(int fd);

// The whole file, or nullopt when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// The full path of the running executable, or an empty text.
std::string ExecutablePath();

}  // namespace tobrino
