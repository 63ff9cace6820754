// The low-pass filter of the standard µ-law output: a windowed sinc (Kaiser
// window, our own sine and Bessel series) laid over the input at each
// output's exact position. It keeps 0 to 3.4 kHz, stops 4 kHz and above by
// more than 80 dB, and has linear phase. Below 8000 Hz the same response
// scales down with the input rate, so that it stops the images of an
// upsampling; at 8000 Hz it is the same filter as just above.
//
// Everything here is IEEE double arithmetic in a fixed order, rounded to
// single precision at the end, so that the coefficients are the same bits on
// every platform.
#pragma once

#include <cstdint>

#include "conversion/heap_array.h"

namespace tobrino {

// How many coefficients may be kept, and how many taps one sum takes from
// the samples at a time. Which coefficients a rate uses follows from these
// limits (never from the memory at hand), so they are part of what decides
// the bytes; tests choose small ones to reach every kind of row.
struct LowPassLimits {
  std::int64_t keptValues = std::int64_t{1} << 20;
  std::int64_t chunkTaps = std::int64_t{1} << 14;  // a multiple of kLanes
};

class LowPass {
 public:
  // Where an output's coefficients come from.
  enum class Rows {
    kKept,           // each position's own row, all kept (rate / gcd(rate, 8000) rows)
    kBetweenPhases,  // between the kept rows of the 65 positions j / 64 of a frame
    kWorkedOut,      // each position's own row, worked out for each output
  };

  explicit LowPass(std::int32_t rate, const LowPassLimits& limits = LowPassLimits{});

  // Works out the kept rows; false when their memory cannot be had.
  bool Prepare();

  // Taps per output, a multiple of kLanes. Output x at x * rate = 8000 w + p
  // takes frames w - before() .. w - before() + taps() - 1, frames beyond the
  // input standing for its first or last frame.
  std::int64_t taps() const { return taps_; }
  std::int64_t before() const { return before_; }
  Rows rows() const { return rows_; }
  // Whether a sum is taken in parts of chunkTaps() taps, when taps() is more.
  bool chunked() const { return taps_ > limits_.chunkTaps; }
  std::int64_t chunkTaps() const { return limits_.chunkTaps; }
  // Outputs this many apart lie at the same fraction of a frame (8000 /
  // gcd(rate, 8000)), and periodFrames() frames apart.
  std::int64_t period() const { return 8000 / commonStep_; }
  std::int64_t periodFrames() const { return rate_ / commonStep_; }

  // The coefficients of taps t0 .. t1 - 1 (t0 a multiple of kLanes) of an
  // output whose position lies `part` / 8000 of a frame past its frame: kept
  // ones, or worked out into `scratch` (t1 - t0 values). `sum` is RowSum(part)
  // for kWorkedOut rows and unused for the others.
  const float* Coefficients(std::int64_t part, double sum, std::int64_t t0, std::int64_t t1,
                            float* scratch) const;
  // kKept: the row of `part`, all its taps.
  const float* KeptRow(std::int64_t part) const {
    return kept_.data() + rowStart_[static_cast<std::size_t>(part)];
  }
  // What a row of kWorkedOut is divided by: the sum of its taps before
  // rounding, so that a constant input passes unchanged.
  double RowSum(std::int64_t part) const;

  // The filter itself, before it is sampled: its value `tau` periods of the
  // slower of the two rates from the centre.
  static double Prototype(double tau);

 private:
  double Tap(std::int64_t t, double fraction) const;
  void WorkOut(double fraction, double sum, std::int64_t t0, std::int64_t t1, float* into) const;
  double Sum(double fraction) const;

  LowPassLimits limits_;
  std::int32_t rate_;
  double scale_;  // periods of the slower rate per input frame
  std::int64_t before_;
  std::int64_t taps_;
  std::int64_t commonStep_;  // gcd(rate, 8000): parts are its multiples
  Rows rows_;
  std::int64_t keptRows_;
  HeapArray<float> kept_;  // keptRows_ rows of taps_
  // kKept: where the row of each part (0 .. 7999) starts in kept_.
  HeapArray<std::int64_t> rowStart_;
};

}  // namespace tobrino
