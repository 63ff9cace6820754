// The message box styles that tobrino.exe passes, which tell the buttons and
// the icon that its boxes must show.
#pragma once

#include <windows.h>

namespace wine_e2e {

inline constexpr UINT kFinishStyle = MB_OK;                                   // 0
inline constexpr UINT kQuestionStyle = MB_YESNO;                              // 4
inline constexpr UINT kFailureStyle = MB_OK | MB_ICONEXCLAMATION;             // 0x30
inline constexpr UINT kOverwriteStyle = MB_YESNOCANCEL | MB_ICONEXCLAMATION;  // 0x33

}  // namespace wine_e2e
