// The low-pass filter of the standard output: a windowed sinc (Kaiser
// window, our own sine and Bessel series) laid over the input at each
// output's exact position. It keeps 0 to 3.4 kHz, stops 4 kHz and above by
// more than 80 dB, and has linear phase. Below 8000 Hz the same response
// scales down with the input rate, so that it stops the images of an
// upsampling. At exactly 8000 Hz nothing is filtered.
//
// From 32 kHz on, a half-band filter first halves the rate (it keeps up to
// 4 kHz and stops what would fold below 4 kHz), and the windowed sinc works
// on its output: half the taps, from a quarter of the work each.
//
// Everything here is IEEE double arithmetic in a fixed order, rounded to
// single precision at the end, so that the coefficients are the same bits on
// every platform.
#pragma once

#include <cstdint>

#include "conversion/filter_rows.h"
#include "conversion/heap_array.h"

namespace tobrino {

// How many coefficients may be kept, and how many taps one sum takes from
// the samples at a time. Which coefficients a rate uses follows from these
// limits (never from the memory at hand), so they are part of what decides
// the bytes; tests choose small ones to reach every kind of row.
struct LowPassLimits {
  std::int64_t keptValues = std::int64_t{1} << 20;
  std::int64_t chunkTaps = std::int64_t{1} << 14;  // a multiple of kLanes
  // Where at least this many taps of an output fall beyond an end of the
  // input, on frames that all stand for the same edge frame, they are summed
  // as one product: their coefficients' sum times that frame (see
  // LowPass::edgeTaps). A multiple of kLanes; more than any output has below
  // about 900 kHz.
  std::int64_t edgeTaps = std::int64_t{1} << 11;
};

// The highest input rate the standard output takes. From some MHz on each
// output's coefficients are worked out as it is made, and their number grows
// with the rate: at this rate 900,000 for each output, summed in double for
// its own row; beyond it the work for each byte of input grows on, and a
// window's frames take so much memory that fewer threads share it, until a
// long input at 2^31 - 1 Hz would be read at a few MiB a second.
inline constexpr std::int32_t kMaxStandardRate = 200000000;

// The half-band filter: its value at the frame of the value it makes is
// kHalfBand[0]; kHalfBand[j] weighs the two frames 2j - 1 before and after,
// each pair added first. The frames 2, 4, ... away weigh nothing.
inline constexpr int kHalfBandPairs = 7;
// The input frames on either side of a half-band value that it reaches.
inline constexpr std::int64_t kHalfBandReach = 2 * kHalfBandPairs - 1;

class LowPass {
 public:
  // Where an output's coefficients come from.
  enum class Rows {
    kKept,           // each position's own row, all kept (period() rows)
    kBetweenPhases,  // between the kept rows of the 65 positions j / 64 of a frame
    kWorkedOut,      // each position's own row, worked out for each output
  };

  explicit LowPass(std::int32_t rate, const LowPassLimits& limits = LowPassLimits{});

  // Works out the kept rows; throws std::bad_alloc when their memory cannot
  // be had.
  void Prepare();

  // False at exactly 8000 Hz, where nothing above 4 kHz can be in the input
  // to fold back and every output lies on a frame of its own: there no filter
  // is laid over the input, and each output is its frame's sample coded (a
  // µ-law sample kept as it is). taps() is then 1 and before() 0.
  bool filters() const { return filters_; }

  // 1 when the half-band filter halves the rate first, else 0. The windowed
  // sinc then works on its values: "frames" below are those values, at half
  // the rate, value m standing at input frame 2m.
  int halvings() const { return halvings_; }
  // 8000 << halvings(): output x lies at x * rate / denominator() frames.
  std::int64_t denominator() const { return denominator_; }
  // The half-band filter's weights: 0.5 for the centre, then the pairs'.
  const float* halfBand() const { return halfBand_; }

  // Taps per output, a multiple of kLanes where it filters. Output x at x * rate =
  // denominator() * w + p takes frames w - before() .. w - before() +
  // taps() - 1, frames beyond the input standing for its first or last frame.
  std::int64_t taps() const { return taps_; }
  std::int64_t before() const { return before_; }
  Rows rows() const { return rows_; }
  // Whether a sum is taken in parts of chunkTaps() taps, when taps() is more.
  bool chunked() const { return taps_ > limits_.chunkTaps; }
  std::int64_t chunkTaps() const { return limits_.chunkTaps; }
  // The edge rule. Of an output's taps, those over frames before the first
  // that the input reaches (with the rate halved, the values whose every
  // input frame lies before the first frame) all see the same value, and so
  // do those past the last. Where such a run holds at least edgeTaps() taps,
  // its taps up to the last multiple of kLanes from its end towards the
  // input are left out of the lanes: their coefficients are added up in
  // double, in order, rounded to single precision and multiplied by that
  // value, and the product is added to the lanes' sum (the first run's, then
  // the last's). The work of an output then follows the frames of the input
  // it reaches, not the taps of a filter far wider than the input.
  std::int64_t edgeTaps() const { return limits_.edgeTaps; }
  // Outputs this many apart lie at the same fraction of a frame
  // (denominator() / gcd(rate, denominator())), and periodFrames() frames
  // apart.
  std::int64_t period() const { return denominator_ / commonStep_; }
  std::int64_t periodFrames() const { return rate_ / commonStep_; }

  // The coefficients of taps t0 .. t1 - 1 (t0 a multiple of kLanes) of an
  // output whose position lies `part` / denominator() of a frame past its
  // frame: kept ones, or worked out into `scratch` (t1 - t0 values). `sum` is
  // RowSum(part) for kWorkedOut rows and unused for the others.
  const float* Coefficients(std::int64_t part, double sum, std::int64_t t0, std::int64_t t1,
                            float* scratch) const;
  // kKept: the row of `part` (all its taps) starts at KeptValues() +
  // KeptRowStarts()[part].
  const float* KeptValues() const { return kept_.data(); }
  const std::int64_t* KeptRowStarts() const { return rowStart_.data(); }
  // What a row of kWorkedOut is divided by: the sum of its taps before
  // rounding, so that a constant input passes unchanged.
  double RowSum(std::int64_t part) const;

  // The pass's forms of RowSum, for `count` (at most 4) parts at once, and
  // of Coefficients: kWorkedOut rows by the widest RowKernel, whose
  // operations on each value are those of the plain forms above in their
  // order, and so the same bits.
  void PassRowSums(const std::int64_t* parts, int count, double* sums) const;
  const float* PassCoefficients(std::int64_t part, double sum, std::int64_t t0, std::int64_t t1,
                                float* scratch) const;

  // The filter itself, before it is sampled: its value `tau` periods of the
  // slower of the two rates from the centre.
  static double Prototype(double tau);

  // What kWorkedOut rows are worked out from, for a RowKernel.
  const RowShape& shape() const { return shape_; }

 private:
  double Tap(std::int64_t t, double fraction) const;
  void WorkOut(double fraction, double sum, std::int64_t t0, std::int64_t t1, float* into) const;
  double Sum(double fraction) const;

  LowPassLimits limits_;
  std::int32_t rate_;
  bool filters_;
  int halvings_;
  std::int64_t denominator_;
  float halfBand_[kHalfBandPairs + 1];
  double scale_;  // periods of the slower rate per frame
  std::int64_t before_;
  std::int64_t taps_;
  std::int64_t commonStep_;  // gcd(rate, denominator_): parts are its multiples
  Rows rows_;
  std::int64_t keptRows_;
  RowShape shape_;
  const RowKernel& rowKernel_;
  HeapArray<float> kept_;  // keptRows_ rows of taps_
  // kKept: where the row of each part starts in kept_.
  HeapArray<std::int64_t> rowStart_;
};

}  // namespace tobrino
