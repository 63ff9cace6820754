// The standard input and output as the files named "-" of one run.
#pragma once

#include <memory>

#include "conversion/platform.h"

namespace tobrino {

// The file system of a run, with "-" standing for the standard input and for
// the standard output, as `input` and `output` say. The input is read as it
// comes, once, in order (where it is a file redirected from its start, where
// its bytes lie); the output is written as it comes, and nothing written
// there can be taken back. Either one that is a file is that file, so that
// no output is written over an input whatever names or redirections lead
// to it (`tobrino a.wav -o - 1<>a.wav`). Every other name goes to `files`.
class StandardStreamFiles final : public FileSystem {
 public:
  StandardStreamFiles(FileSystem& files, bool input, bool output)
      : files_(files), input_(input), output_(output) {}

  std::unique_ptr<ByteSource> OpenForReading(const char* path, OpenFailure& failure) override;
  std::optional<std::string> Existing(const char* path, Naming naming) override;
  std::optional<FileIdentity> IdentityOf(const char* path) override;
  std::unique_ptr<PendingFile> NewFileFor(const char* target, Naming naming,
                                          std::string& reason) override;
  bool MayConvertEarly(const char* wavPath, const char* auPath) override {
    return !IsInput(wavPath) && !IsOutput(auPath) && files_.MayConvertEarly(wavPath, auPath);
  }

 private:
  bool IsInput(const char* path) const;
  bool IsOutput(const char* path) const;

  FileSystem& files_;
  bool input_;
  bool output_;
};

// Whether the standard output is a terminal.
bool StandardOutputIsTerminal();

}  // namespace tobrino
