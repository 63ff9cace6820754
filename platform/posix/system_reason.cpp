#include "platform/system_reason.h"

#include <locale.h>

#include <cerrno>
#include <cstring>

namespace tobrino {

std::string SystemReason(SystemError error) {
  if (error == 0) return {};
  // The user's own locale, as the environment names it; the C locale where
  // that one is not installed.
  static const locale_t user = ::newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
  const int code = static_cast<int>(error);
  return user != static_cast<locale_t>(0) ? ::strerror_l(code, user) : std::strerror(code);
}

SystemError ErrorOf(Denial denial) {
  switch (denial) {
    case Denial::kNone:
      return 0;
    case Denial::kDenied:
      return EACCES;
    case Denial::kIsFolder:
      return EISDIR;
    case Denial::kNotAFile:
      return EPERM;
    case Denial::kNotFound:
      return ENOENT;
    case Denial::kLoop:
      return ELOOP;
  }
  return EPERM;
}

}  // namespace tobrino
