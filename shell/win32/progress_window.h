// The top window of converter mode: the bar in a black frame and an Abort
// button. Creating it starts the conversion run on a thread of its own.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "conversion/run.h"

namespace tobrino::win32 {

inline constexpr char kProgressClass[] = "AuProg";
inline constexpr int kAbortButtonId = 10000;
inline constexpr int kProgressFrameId = 10100;

// The run that the window starts, set up (platform, settings) before the
// window is created, and the files it converts. The window records its
// handles in the run.
void PrepareConversion(Run* run, const std::vector<std::string>* wavPaths);

LRESULT CALLBACK ProgressWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace tobrino::win32
