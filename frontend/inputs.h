// What the user names as input, turned into the files to convert: a folder
// stands for the WAV files in it and below it, and in the Windows program,
// where no shell expands them, a name with * or ? for the files it matches.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/run.h"
#include "frontend/char_width.h"

namespace tobrino {

// What stands under a path, a link followed.
enum class PathKind {
  kMissing,  // nothing: the path, or a folder on it, does not exist
  kFile,
  kFolder,
  kOther,  // something else, or it cannot be told (no right to look)
};

// What an entry of a folder is. A link to a file counts as the file.
enum class EntryKind { kFile, kFolder, kLinkToFolder, kOther };

struct FolderEntry {
  std::string name;
  EntryKind kind = EntryKind::kOther;
  // Left out as the platform's own listings leave it out: a name that begins
  // with a dot (POSIX), the hidden or system attribute (Windows).
  bool hidden = false;
};

// The file system, as far as naming inputs needs it.
class InputFiles {
 public:
  virtual ~InputFiles() = default;
  virtual PathKind Kind(const std::string& path) = 0;
  // The entries of a folder, without "." and "..", in any order; nullopt when
  // it cannot be read.
  virtual std::optional<std::vector<FolderEntry>> List(const std::string& folder) = 0;
  // The entries that the pattern's last component matches in the folder that
  // the rest of it names, as the platform matches them (Windows: as cmd.exe
  // does); none when nothing matches or the folder cannot be read. Only the
  // Windows program asks: elsewhere the shell has expanded every pattern.
  virtual std::vector<FolderEntry> Match(const std::string& pattern) {
    static_cast<void>(pattern);
    return {};
  }
};

// How a platform spells and orders names.
struct InputRules {
  // Windows: "\" and "/" both separate and "X:" begins a path; names are
  // ordered regardless of letter case; * and ? are expanded.
  bool windows = false;
  // The encoding of the names, so that a separator is never found inside a
  // double-byte character.
  CharWidthFn charWidth = Utf8CharWidth;
};

// Whether a name holds a wildcard, * or ?.
bool HasWildcard(std::string_view name);

// Whether the path names something to convert: a file or a folder that
// exists, or (Windows) a pattern that matches a file.
bool NamesInput(const std::string& path, InputFiles& files, const InputRules& rules);

// The jobs for the inputs, in their order:
// - a folder: every WAV file in it and in its folders below (a name ending
//   in ".wav" in any letter case), each folder's entries in name order, its
//   folders where their names stand; links to folders are not followed, so
//   no folder is gone through twice. A folder without any is refused with
//   kNoWaveFiles, one that cannot be read with kFolderUnreadable.
// - (Windows) a pattern: the files it matches, in name order, folders left
//   out; matching none, refused with kNotFound.
// - anything else: that path, as it is. Among several inputs, one that
//   names nothing is refused with kNotFound as its turn comes; a single one
//   is left to the run, whose reading of it tells what it is.
// Each AU file goes beside its WAV file, or with `outputFolder` into that
// folder: a file given by name under its own name, a file found in a folder
// at its place below that folder.
std::vector<ConversionJob> ExpandInputs(const std::vector<std::string>& inputs, InputFiles& files,
                                        const InputRules& rules,
                                        const std::optional<std::string>& outputFolder);

}  // namespace tobrino
