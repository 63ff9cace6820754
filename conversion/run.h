// The conversion run: for each WAV file, read its header, bring every channel
// to 8000 Hz, compand it and write the AU file, telling the host how it goes
// and asking it what the user wants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "conversion/host.h"
#include "conversion/platform.h"
#include "conversion/run_settings.h"

namespace tobrino {

// The longest output path that the Windows program's 1024-byte name buffer
// holds.
inline constexpr std::size_t kMaxOutputPath = 1023;

// The name under which the platform files an output path: two paths with
// the same name are the same file (on Windows regardless of letter case).
using OutputNameFn = std::function<std::string(const std::string& auPath)>;

// Everything the run reaches outside itself through.
struct RunPlatform {
  RunHost& host;
  FileSystem& files;
  Threads& threads;
  // The longest output path the platform takes, in bytes.
  std::size_t maxOutputPath = kMaxOutputPath;
  // Empty: a path is its own name.
  OutputNameFn outputName = {};
};

// One file to convert, and where its AU file goes: beside it
// (OutputPathFor) when `auPath` is empty. A job with a `refusal` is told as
// refused when its turn comes, and nothing of it is opened: a name that
// stands for nothing, a folder without WAV files. `naming`: who gave
// `auPath`; a name beside the WAV file is the program's.
struct ConversionJob {
  std::string wavPath;
  std::string auPath;
  Refusal refusal = Refusal::kNone;
  Naming naming = Naming::kDerived;
};

// The WAV path less a final ".wav" in any letter case, plus ".au".
std::string OutputPathFor(const std::string& wavPath);

// Converts the files in the given order, and tells the host once, at the
// end, what each became. Several files are read and converted side by side
// on the platform's processors, each into its pending file; everything the
// host is told and asked comes in turn, file after file, on the calling
// thread, as in a run of one file after another. A file the user stops ends
// the run: the files after it are not written, and what was converted of
// them ahead goes. A file whose output would take the name of an earlier
// file's output (or of a file the run wrote) is refused, so that no file of
// the run writes over another's.
RunOutcome ConvertFiles(const RunPlatform& platform, const RunSettings& settings,
                        const std::vector<ConversionJob>& jobs);

// The bar's percent at input frame k: every channel is converted from the
// same reading of each frame, so the frames alone lead from 20 to 80.
inline int MilestonePercent(std::int64_t frames, std::int64_t k) {
  return static_cast<int>((k * 60) / frames) + 20;
}

}  // namespace tobrino
