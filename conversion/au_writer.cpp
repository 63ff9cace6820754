#include <cstring>
#include <string>

#include "conversion/run.h"
#include "conversion/texts.h"

namespace tobrino {

namespace {

// The output name buffer, also the file-name buffer of the Save As dialog.
constexpr std::size_t kNameCapacity = 1024;

bool WriteAu(Run& run, ByteSink& file) {
  const AuHeader& h = run.auHeader;
  bool ok = file.Write(h.magic, 4);
  for (const std::uint32_t field :
       {h.headerSize, h.dataSize, h.encoding, h.sampleRate, h.channels}) {
    ok = WriteBigEndian32(file, field) && ok;
  }
  const std::size_t bytes = static_cast<std::size_t>(run.OutputFrames) * h.channels;
  ok = ok && file.Write(run.OutputBuffer.data(), bytes);
  return file.Close() && ok;
}

}  // namespace

bool WriteBigEndian32(ByteSink& file, std::uint32_t value) {
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
      static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
  return file.Write(bytes, 4);
}

SaveResult SaveAu(Run& run, const char* outputPath) {
  UserDialogs& dialogs = run.platform.dialogs;
  FileSystem& files = run.platform.files;

  char name[kNameCapacity] = {};
  std::strncpy(name, outputPath, kNameCapacity - 1);
  SaveAsRequest request;
  request.owner = run.progressWindow;
  request.filter = text::kSaveAsFilter;
  request.filterIndex = 1;
  request.file = name;
  request.fileCapacity = kNameCapacity;
  request.title = text::kSaveAsTitle;
  request.flags = kSaveAsOverwritePrompt | kSaveAsHideReadOnly;
  request.defaultExtension = text::kAuExtension;

  auto ask = [&](const char* suffix, std::uint32_t style) {
    const std::string message = std::string(name) + suffix;
    return dialogs.ShowMessage(run.progressWindow, message.c_str(), text::kCaption, style);
  };
  auto cancel = [&] {
    run.ending = RunEnding::kCancelled;
    FinishRun(run);
    return SaveResult::kCancelled;
  };

  // True while the file under `name` is one that this run created and that
  // holds nothing of the user's: it is removed when the name is given up.
  bool ours = false;
  if (run.settings.WarnOverWrite > 0) {
    if (files.CreateNew(name)) {
      ours = true;
    } else {
      const int answer = ask(text::kExistsSuffix, box::kYesNoCancel | box::kIconExclamation);
      if (answer == box::kIdNo) {
        if (!dialogs.ChooseSaveName(request)) return cancel();
      } else if (answer != box::kIdYes) {
        return cancel();
      }
    }
  }

  for (;;) {
    bool existed = false;
    std::unique_ptr<ByteSink> file = files.CreateAlways(name, existed);
    if (file) {
      ours = ours || !existed;
      if (WriteAu(run, *file)) return SaveResult::kWritten;
      file.reset();
    }
    // Not written: an incomplete or empty file of ours goes; the user's stays.
    if (ours) files.Remove(name);
    ours = false;
    ask(text::kAccessSuffix, box::kIconExclamation);
    if (!dialogs.ChooseSaveName(request)) return cancel();
  }
}

}  // namespace tobrino
