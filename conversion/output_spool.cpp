/*
 * Collects a file's bytes in order and gives the result a name at the end. Append writes to a
 * pending file while there is one; when none could be made or a write fails, ToMemory takes over
 * and later bytes go to one buffer. PutInPlace renames the pending file, or has CopyTo write a
 * second one from whichever place holds the bytes.
 */
#include "conversion/output_spool.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tobrino {

namespace {

// Copies go across in pieces of this many bytes.
constexpr std::size_t kPiece = std::size_t{1} << 20;

}  // namespace

OutputSpool::OutputSpool(FileSystem& files, const std::string& target, Naming naming,
                         std::uint64_t size, std::function<bool()> mayHoldInMemory)
    : files_(files), mayHoldInMemory_(std::move(mayHoldInMemory)), size_(size) {
  file_ = files_.NewFileFor(target.c_str(), naming, reason_);
}

bool OutputSpool::ToMemory() {
  // The buffer is sized for the whole file at once, so the total appended must not exceed size_.
  if (!memory_) {
    if (mayHoldInMemory_ && !mayHoldInMemory_()) return false;
    memory_.Allocate(static_cast<std::size_t>(size_));
  }
  if (!file_) return true;
  // With 2.5 MiB written, the pieces start at 0, 1 and 2 MiB, and the last is 512 KiB.
  for (std::uint64_t at = 0; at < written_; at += kPiece) {
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, written_ - at));
    if (!file_->ReadBack(at, memory_.data() + at, piece)) {
      lost_ = true;
      break;
    }
  }
  file_.reset();
  return true;
}

bool OutputSpool::Append(const void* data, std::size_t bytes) {
  // Once the bytes are lost, appends are accepted and dropped; the failure surfaces in PutInPlace,
  // with the reason of the failed write.
  if (lost_) return true;
  if (file_) {
    if (file_->Write(data, bytes)) {
      written_ += bytes;
      return true;
    }
    // Taken before ToMemory, which destroys the file that knows the reason.
    reason_ = file_->FailureReason();
    if (!ToMemory()) return false;
    if (lost_) return true;
  } else if (!memory_ && !ToMemory()) {
    return false;
  }
  std::memcpy(memory_.data() + written_, data, bytes);
  written_ += bytes;
  return true;
}

bool OutputSpool::Rewrite(std::uint64_t offset, const void* data, std::size_t bytes) {
  if (lost_ || offset + bytes > written_) return false;
  if (file_) return file_->WriteAt(offset, data, bytes);
  std::memcpy(memory_.data() + offset, data, bytes);
  return true;
}

Placing OutputSpool::CopyTo(const std::string& name, Naming naming) {
  Placing failed;
  std::unique_ptr<PendingFile> copy = files_.NewFileFor(name.c_str(), naming, failed.reason);
  if (!copy) return failed;
  HeapArray<std::uint8_t> piece;
  // Only a pending file needs this buffer; bytes in memory are written from where they lie.
  if (file_) piece.Allocate(kPiece);
  for (std::uint64_t at = 0; at < written_; at += kPiece) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, written_ - at));
    const std::uint8_t* from = memory_.data() + at;
    if (file_) {
      if (!file_->ReadBack(at, piece.data(), n)) {
        failed.reason = file_->FailureReason();
        return failed;
      }
      from = piece.data();
    }
    if (!copy->Write(from, n)) {
      failed.reason = copy->FailureReason();
      return failed;
    }
  }
  // A copy made for the name itself cannot be elsewhere: it is taken for a
  // failure, with the reason the platform gave.
  Placing placed = copy->PutInPlace(name.c_str(), naming);
  if (placed.status == Placing::Status::kElsewhere) placed.status = Placing::Status::kFailed;
  return placed;
}

Placing OutputSpool::PutInPlace(const std::string& name, Naming naming) {
  if (lost_) return Placing{Placing::Status::kFailed, reason_, false, {}};
  if (file_) {
    const Placing placed = file_->PutInPlace(name.c_str(), naming);
    // After kFailed the file is still pending, so the caller can try another name.
    if (placed.status != Placing::Status::kElsewhere) return placed;
  }
  return CopyTo(name, naming);
}

}  // namespace tobrino
