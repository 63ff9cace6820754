#include "platform/pending_names.h"

#include <chrono>
#include <random>

namespace tobrino {

namespace {

constexpr std::string_view kPrefix = ".tobrino-";
constexpr std::string_view kSuffix = ".tmp";
// Names tried before giving up. Another user cannot foresee a token, so a
// name is taken only by chance; a cleanup can take a file only in the moment
// between its making and its lock.
constexpr int kAttempts = 64;

bool AllOf(std::string_view text, bool (*accepts)(char)) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!accepts(c)) return false;
  }
  return true;
}

bool IsDecimal(char c) {
  return c >= '0' && c <= '9';
}

bool IsHex(char c) {
  return IsDecimal(c) || (c >= 'a' && c <= 'f');
}

}  // namespace

std::string PendingName(std::uint64_t pid, std::uint64_t token) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(16, '0');
  for (int i = 15; i >= 0; --i, token >>= 4) hex[static_cast<std::size_t>(i)] = kDigits[token & 15];
  return std::string(kPrefix) + std::to_string(pid) + "-" + hex + std::string(kSuffix);
}

bool IsPendingName(std::string_view name) {
  if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix)) {
    return false;
  }
  const std::string_view middle =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  const std::size_t dash = middle.find('-');
  if (dash == std::string_view::npos) return false;
  return AllOf(middle.substr(0, dash), IsDecimal) && AllOf(middle.substr(dash + 1), IsHex);
}

std::uint64_t UnpredictableToken() {
  // The system's source of randomness; should it fail, the clock and the
  // address of a local value still vary from name to name.
  try {
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device();
  } catch (...) {
    const int local = 0;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return std::uint64_t(now) * 0x9E3779B97F4A7C15u ^ reinterpret_cast<std::uintptr_t>(&local);
  }
}

bool MakePendingFile(PendingCreation& creation, std::uint64_t pid, std::string& name) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    name = PendingName(pid, UnpredictableToken());
    switch (creation.Create(name)) {
      case PendingCreation::Made::kFailed:
        return false;
      case PendingCreation::Made::kTaken:
        continue;
      case PendingCreation::Made::kMade:
        break;
    }
    if (creation.TakeHold() != PendingCreation::Hold::kBusy && creation.StillNamed()) return true;
    creation.Drop();
  }
  return false;
}

}  // namespace tobrino
