// Compiled with -fexec-charset=CP932, as the driver of the tests under Wine
// compiles the texts it expects.
#include <cstdint>

#include "tests/unit/text_list.h"

namespace shift_jis {
#include "frontend/run_texts.h"
#include "frontend/texts.h"
#include "settings/texts.h"
}  // namespace shift_jis

namespace tobrino::testing {
#define TEXTS_NAMESPACE ::shift_jis::tobrino::text
const TextBytes kShiftJisTexts[] = {TOBRINO_TEXTS(TOBRINO_TEXT_ENTRY)
                                        TOBRINO_PLAIN_TEXTS(TOBRINO_PLAIN_TEXT_ENTRY)};
}  // namespace tobrino::testing
