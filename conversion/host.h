// What the run tells its host and what it asks it: intents, in the run's
// own terms. Each host renders them in its own way and words: the Windows
// program as message boxes and the bar of its progress window, the terminal
// command as lines on the terminal. Every call comes from the run's thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conversion/refusal.h"

namespace tobrino {

// What the user wants done about an AU file that is there already.
enum class ExistingFile {
  kReplace,      // write over it
  kChooseOther,  // choose another name
  kKeep,         // leave it as it is: nothing is written, at the user's request
  kNoAnswer,     // the question could not be asked or answered: nothing is written
};

// Why an AU file could not be written under a name.
struct SaveFailure {
  enum class Kind {
    kCannotWrite,  // the file cannot be created, replaced or written whole
    kIsInput,      // the name leads to one of the run's WAV files
  };
  Kind kind = Kind::kCannotWrite;
  std::string reason;  // kCannotWrite: the platform's own words; empty where it gives none
};

// How a file of the run ended.
enum class RunEnding {
  kNone,        // still going
  kLoadFailed,  // the input was refused or could not be read
  kRefused,     // the input loaded but cannot be converted (rate, size, name)
  kAborted,     // the user stopped the conversion
  kCancelled,   // nothing was written: no name to write it under, or no answer
  kKept,        // nothing was written: the existing AU file kept at the user's request
  kFinished,    // the AU file was written
};

struct FileResult {
  std::string path;  // the WAV file
  RunEnding ending = RunEnding::kNone;
  Refusal refusal = Refusal::kNone;  // kLoadFailed, kRefused: why
  std::string reason;                // kLoadFailed: the platform's own words, or empty
  std::string written;               // kFinished: the name of the AU file
  FormatField unsupported;           // Refusal::kUnsupported: what stands in the way
  // kFinished: the WAV file ended this many bytes before its data did, and
  // the AU file holds the whole frames that were there.
  std::uint64_t missingBytes = 0;
};

// What each file became, in order, up to the one the user stopped at.
struct RunOutcome {
  std::vector<FileResult> files;
  // The run as a whole: as its one file ended, or for several files
  // kFinished once any was written (kAborted when the user stopped it).
  RunEnding ending = RunEnding::kNone;

  bool AnyWritten() const {
    for (const FileResult& f : files) {
      if (f.ending == RunEnding::kFinished) return true;
    }
    return false;
  }
  bool Aborted() const { return !files.empty() && files.back().ending == RunEnding::kAborted; }
  // How many files were written, or kept at the user's request.
  std::size_t Done() const {
    std::size_t done = 0;
    for (const FileResult& f : files) {
      if (f.ending == RunEnding::kFinished || f.ending == RunEnding::kKept) ++done;
    }
    return done;
  }
  // Every file was written, or kept at the user's request.
  bool AllDone(std::size_t count) const { return files.size() == count && Done() == count; }
};

class RunHost {
 public:
  virtual ~RunHost() = default;

  // The run begins; `count` files follow.
  virtual void RunStarting(int count) = 0;
  // File `index` (from 1) of `count` is next.
  virtual void FileStarting(int index, int count, const std::string& wavPath) = 0;
  // The file cannot be converted; the run goes on with the next one.
  // `reason`: the platform's own words where a file could not be read, else
  // empty.
  virtual void FileRefused(const std::string& wavPath, Refusal why, const std::string& reason) = 0;
  // The file's format is not converted (Refusal::kUnsupported), and `field`
  // says what of it stands in the way. By default told as FileRefused tells
  // it.
  virtual void FormatRefused(const std::string& wavPath, const FormatField& field) {
    (void)field;
    FileRefused(wavPath, Refusal::kUnsupported, {});
  }

  // How far the file has come, in percent: 20 once its input is accepted,
  // from 20 towards 80 at milestones of its frames, 80 once every frame is
  // converted. The same percent may come twice.
  virtual void Progress(int percent) = 0;
  // Whether the user has asked to stop since the last question. The run
  // asks at each milestone, at the last frame, and while it waits for a
  // stream's bytes every 100 ms or so.
  virtual bool StopRequested() = 0;
  // Asks whether to stop: true to stop. An answer to go on clears the
  // request.
  virtual bool ConfirmStop() = 0;

  // What to do with the existing AU file at `auPath`.
  virtual ExistingFile AskAboutExisting(const std::string& auPath) = 0;
  // Another name for the AU file, offered as `auPath`; nullopt when the user
  // chose none.
  virtual std::optional<std::string> ChooseOtherName(const std::string& auPath) = 0;
  // The AU file could not be written under `auPath`; nothing of it is left
  // there.
  virtual void SaveFailed(const std::string& auPath, const SaveFailure& why) = 0;
  // The AU file is written, whole, under `auPath`. `otherLinksKept`: it
  // replaced a file of several hard links, whose other names keep the old
  // bytes.
  virtual void FileWritten(const std::string& auPath, bool otherLinksKept) = 0;
  // After FileWritten: the WAV file ended `missingBytes` bytes before its
  // data did, and its whole frames are what the AU file holds. By default
  // told only in the run's outcome (FileResult::missingBytes).
  virtual void InputCutShort(const std::string& wavPath, std::uint64_t missingBytes) {
    (void)wavPath;
    (void)missingBytes;
  }

  // Every file has ended, or the user stopped the run.
  virtual void RunFinished(const RunOutcome& outcome) = 0;
};

}  // namespace tobrino
