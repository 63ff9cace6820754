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

const DenialErrors kErrorsOfDenials{EACCES, EISDIR, EPERM, ENOENT, ELOOP};

}  // namespace tobrino
