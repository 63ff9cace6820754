// The WAV files that the scenarios under Wine convert, made natively by
// make_inputs before the session starts, and the reference outputs that the
// native command makes from them. The driver knows the inputs by these names.
#pragma once

#include <string>
#include <vector>

namespace wine_e2e {

struct InputFile {
  const char* name;
  std::string bytes;
  // For each value (0 or 1 of ConvertToMono) the native command makes a
  // reference AU file from this input.
  std::vector<int> referenceMono;
  // The same with StandardMuLaw=1: the low-pass filter and the G.711 table.
  std::vector<int> standardMono = {};
};

// Every input, made afresh (deterministic).
std::vector<InputFile> MakeInputs();

// The slow input: 8-bit mono at 1 Hz, each frame makes 8000 output bytes, so
// that a conversion lasts long enough to be interrupted on purpose.
inline constexpr char kSlowInput[] = "slow";
inline constexpr int kSlowFrames = 30000;
inline constexpr int kSlowRate = 1;

// Like the slow input, but with ten milestones of the bar: its conversion
// lasts seconds (and takes 800 MB); it is never saved, so it has no reference.
inline constexpr char kLongInput[] = "long";
inline constexpr int kLongFrames = 100000;

// Glides at 47999 Hz and at 4000001 Hz, with references of the standard output.
inline constexpr const char* kGlideInputs[] = {"glide47999", "glide4m"};

}  // namespace wine_e2e
