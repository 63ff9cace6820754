// One file of a run in two steps. Its conversion into its pending file may
// run on any thread, ahead of the file's turn, and tells the host it is given
// how it goes; its saving comes at the file's turn, on the run's thread,
// where the user is asked what there is to ask. Between the two the AU file
// waits whole in its pending file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "conversion/frame_pass.h"
#include "conversion/host.h"
#include "conversion/output_spool.h"
#include "conversion/platform.h"
#include "conversion/run.h"
#include "conversion/run_settings.h"

namespace tobrino {

// What a file converted side by side with others waits for, and the threads
// its pass may take.
class FilePacing {
 public:
  virtual ~FilePacing() = default;
  // Returns once the file's turn has come. What may not happen ahead of it
  // waits here: a stream's reading, an AU file held in memory. False when
  // the file is given up first.
  virtual bool WaitForTurn() = 0;
  // Returns once the pass may take a processor and `bytes` of memory for the
  // thread that calls it, with the threads its helpers are to start on.
  // EndPass gives back what it took.
  virtual Threads& BeginPass(const FramePass& pass, std::size_t bytes) = 0;
  virtual void EndPass() = 0;
};

// A file converted at its turn with nothing beside it: it waits for nothing,
// and its pass has the platform's threads.
class OwnPacing final : public FilePacing {
 public:
  explicit OwnPacing(Threads& threads) : threads_(threads) {}
  bool WaitForTurn() override { return true; }
  Threads& BeginPass(const FramePass&, std::size_t) override { return threads_; }
  void EndPass() override {}

 private:
  Threads& threads_;
};

// Where a file's conversion ended: `ended` when it ended there, refused or
// stopped; else `spool` holds the whole AU file, not yet named.
struct ConvertedFile {
  std::optional<FileResult> ended;
  std::unique_ptr<OutputSpool> spool;
  // The bytes of data the WAV header claimed that the input did not hold.
  std::uint64_t missingBytes = 0;
};

// A file of the run: its job, where its AU file goes, and the run's WAV
// files, which no output may replace.
struct FileOfRun {
  const ConversionJob& job;
  const std::string& outputPath;
  const std::vector<FileIdentity>& inputs;
};

// Loads, checks and converts the file into its pending file, telling `host`
// how it goes (its bar, and whether to stop at each milestone). The input
// and the buffers are gone when it returns. Running out of memory is a
// refusal like any other.
ConvertedFile ConvertToSpool(const RunPlatform& platform, RunHost& host, FilePacing& pacing,
                             const RunSettings& settings, const FileOfRun& file);

// Names the converted file at its turn: the question about an existing
// file, another name, the messages, all of `platform.host`; then the file
// written, and what its input lacked.
FileResult SaveConverted(const RunPlatform& platform, const RunSettings& settings,
                         const FileOfRun& file, const ConvertedFile& converted);

// Tells the host why a file was not converted: what of its format was
// refused, where that is known.
void TellRefusal(RunHost& host, const FileResult& file);

inline FileResult RefusedResult(const std::string& path, RunEnding ending, Refusal why) {
  FileResult file;
  file.path = path;
  file.ending = ending;
  file.refusal = why;
  return file;
}

inline FileResult EndedResult(const std::string& path, RunEnding ending, std::string written = {}) {
  FileResult file;
  file.path = path;
  file.ending = ending;
  file.written = std::move(written);
  return file;
}

}  // namespace tobrino
