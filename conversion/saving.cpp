#include "conversion/saving.h"

#include <cstring>

#include "conversion/au_writer.h"
#include "conversion/texts.h"

namespace tobrino {

namespace {

// The output name buffer, also the file-name buffer of the Save As dialog.
constexpr std::size_t kNameCapacity = 1024;

}  // namespace

SaveOutcome SaveAu(Run& run, const char* outputPath) {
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
  auto cancel = [&](SaveCancel why) { return SaveOutcome{SaveResult::kCancelled, why, name}; };

  // True while the file under `name` is one that this run created empty and
  // that holds nothing of the user's: it is removed when not written.
  bool created = false;
  if (run.settings.WarnOverWrite > 0) {
    if (files.CreateNew(name)) {
      created = true;
    } else {
      const int answer = ask(text::kExistsSuffix, box::kYesNoCancel | box::kIconExclamation);
      if (answer == box::kIdNo) {
        if (!dialogs.ChooseSaveName(request)) return cancel(SaveCancel::kNoOtherName);
      } else if (answer != box::kIdYes) {
        return cancel(SaveCancel::kKeptExisting);
      }
    }
  }

  const std::size_t count = static_cast<std::size_t>(run.OutputFrames) * run.auHeader.channels;
  for (;;) {
    if (WriteAuFile(files, name, created, run.auHeader, run.OutputBuffer.data(), count)) {
      return SaveOutcome{SaveResult::kWritten, SaveCancel::kNone, name};
    }
    created = false;
    ask(text::kAccessSuffix, box::kIconExclamation);
    if (!dialogs.ChooseSaveName(request)) return cancel(SaveCancel::kNotWritable);
  }
}

}  // namespace tobrino
