/*
 * Turns the paths and patterns a user named into a flat list of conversion jobs, in which a
 * refusal marks what could not be expanded. ExpandInputs gives each input in turn to one
 * Expansion, which handles it as a pattern, a folder to walk recursively or a single file, and
 * appends to one shared list. The disk is reached through InputFiles, and the Windows differences
 * (backslash, drive prefix, wildcards, letter case) depend on rules.windows.
 */
#include "frontend/inputs.h"

#include <algorithm>

namespace tobrino {

namespace {

bool IsSeparator(char c, const InputRules& rules) {
  return c == '/' || (rules.windows && c == '\\');
}

char Separator(const InputRules& rules) {
  return rules.windows ? '\\' : '/';
}

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where the last component of `path` begins: after its last separator, or
// after a drive's "X:". Only the first byte of a character is looked at,
// since in Shift-JIS the second byte of one may be a backslash's.
std::size_t LastComponent(std::string_view path, const InputRules& rules) {
  std::size_t start = 0;
  if (rules.windows && path.size() >= 2 && path[1] == ':') start = 2;
  const auto* bytes = reinterpret_cast<const unsigned char*>(path.data());
  std::size_t i = 0;
  while (i < path.size()) {
    const std::size_t width = rules.charWidth(bytes + i, path.size() - i);
    if (width == 1 && IsSeparator(path[i], rules)) start = i + 1;
    i += width;
  }
  return start;
}

std::string Join(const std::string& folder, const std::string& name, const InputRules& rules) {
  // A folder that ends in a separator, or is a bare drive such as C:, has an empty last component
  // and gets no separator. Adding one after C: would name the drive's root instead of its current
  // folder.
  if (folder.empty() || LastComponent(folder, rules) == folder.size()) return folder + name;
  return folder + Separator(rules) + name;
}

bool EndsWithWav(std::string_view name) {
  static constexpr char kWav[] = ".wav";
  if (name.size() < 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if (AsciiLower(name[name.size() - 4 + i]) != kWav[i]) return false;
  }
  return true;
}

// Name order: the bytes; on Windows regardless of the letter case of
// single-byte characters first (the second byte of a double-byte character is
// no letter), then the bytes.
bool NameBefore(const std::string& a, const std::string& b, const InputRules& rules) {
  if (rules.windows) {
    const auto* x = reinterpret_cast<const unsigned char*>(a.data());
    const auto* y = reinterpret_cast<const unsigned char*>(b.data());
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
      const std::size_t wa = rules.charWidth(x + i, a.size() - i);
      const std::size_t wb = rules.charWidth(y + j, b.size() - j);
      const std::string_view ca(a.data() + i, wa);
      const std::string_view cb(b.data() + j, wb);
      if (wa == 1 && wb == 1) {
        const unsigned char la = static_cast<unsigned char>(AsciiLower(ca[0]));
        const unsigned char lb = static_cast<unsigned char>(AsciiLower(cb[0]));
        if (la != lb) return la < lb;
      } else if (ca != cb) {
        // Bytes are compared unsigned, since char may be signed and would then put bytes from 0x80
        // up before the ASCII ones.
        return std::lexicographical_compare(
            ca.begin(), ca.end(), cb.begin(), cb.end(), [](char p, char q) {
              return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
            });
      }
      i += wa;
      j += wb;
    }
    // One name has run out while the two agreed apart from letter case: the shorter goes first.
    if ((i < a.size()) != (j < b.size())) return i >= a.size();
  }
  // On Windows only names alike apart from letter case get this far: A.wav (0x41) goes before
  // a.wav (0x61). Different names therefore never compare equal, and their order does not depend
  // on how the folder was listed.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char p, char q) {
    return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
  });
}

// The entries to go through, in name order, the hidden ones left out.
// Pointers are sorted, not the entries: sorting is code the size of the
// type it moves.
std::vector<const FolderEntry*> InNameOrder(const std::vector<FolderEntry>& entries,
                                            const InputRules& rules) {
  // The pointers refer into `entries`, which must stay alive and unchanged while the result is
  // used.
  std::vector<const FolderEntry*> order;
  for (const FolderEntry& e : entries) {
    if (!e.hidden) order.push_back(&e);
  }
  std::sort(order.begin(), order.end(), [&](const FolderEntry* a, const FolderEntry* b) {
    return NameBefore(a->name, b->name, rules);
  });
  return order;
}

// Gathers the jobs of all inputs in the order given. It holds references to the constructor's
// arguments, so they must outlive it.
class Expansion {
 public:
  Expansion(InputFiles& files, const InputRules& rules,
            const std::optional<std::string>& outputFolder)
      : files_(files), rules_(rules), outputFolder_(outputFolder) {}

  void Input(const std::string& input, bool oneOfSeveral) {
    // Only the last component is searched, so a wildcard character in a folder's name does not
    // make the input a pattern.
    if (rules_.windows && HasWildcard(input.substr(LastComponent(input, rules_)))) {
      Pattern(input);
      return;
    }
    const PathKind kind = files_.Kind(input);
    if (kind == PathKind::kFolder) {
      const std::size_t before = jobs.size();
      Folder(input, "");
      // The count shows whether the walk added anything. An unreadable folder has already added
      // its own refusal and is not reported a second time as holding no wave files.
      if (jobs.size() == before) jobs.push_back(ConversionJob{input, {}, Refusal::kNoWaveFiles});
    } else if (kind == PathKind::kMissing && oneOfSeveral) {
      jobs.push_back(ConversionJob{input, {}, Refusal::kNotFound});
    } else {
      // A missing input that was given alone also comes here and becomes a job without a refusal.
      File(input, input.substr(LastComponent(input, rules_)));
    }
  }

  std::vector<ConversionJob> jobs;

 private:
  // `relative`: the file's place below the folder that the user named.
  void File(const std::string& path, const std::string& relative) {
    ConversionJob job{path, {}};
    // With the folder Music named, Music/x/a.wav arrives with the relative path x/a.wav, so
    // OutputPathFor never sees the part the user typed.
    if (outputFolder_) job.auPath = Join(*outputFolder_, OutputPathFor(relative), rules_);
    jobs.push_back(std::move(job));
  }

  void Folder(const std::string& folder, const std::string& relative) {
    std::optional<std::vector<FolderEntry>> entries = files_.List(folder);
    if (!entries) {
      // An unreadable folder below the named one adds a refusal, and the walk goes on with its
      // neighbours.
      jobs.push_back(ConversionJob{folder, {}, Refusal::kFolderUnreadable});
      return;
    }
    for (const FolderEntry* e : InNameOrder(*entries, rules_)) {
      const std::string path = Join(folder, e->name, rules_);
      const std::string below = relative.empty() ? e->name : Join(relative, e->name, rules_);
      if (e->kind == EntryKind::kFolder) {
        Folder(path, below);
      } else if (e->kind == EntryKind::kFile && EndsWithWav(e->name)) {
        // The .wav ending is required only in a folder walk; a file named directly or matched by a
        // pattern is taken whatever its ending.
        File(path, below);
      }
    }
  }

  void Pattern(const std::string& pattern) {
    const std::string folder = pattern.substr(0, LastComponent(pattern, rules_));
    const std::vector<FolderEntry> matches = files_.Match(pattern);
    bool any = false;
    for (const FolderEntry* e : InNameOrder(matches, rules_)) {
      if (e->kind != EntryKind::kFile) continue;
      File(folder + e->name, e->name);
      any = true;
    }
    if (!any) jobs.push_back(ConversionJob{pattern, {}, Refusal::kNotFound});
  }

  InputFiles& files_;
  const InputRules& rules_;
  const std::optional<std::string>& outputFolder_;
};

}  // namespace

bool HasWildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

// Applies the same wildcard test and the same filter, visible files only, as Expansion does, so
// that a pattern accepted here also yields a file there. Change the two together.
bool NamesInput(const std::string& path, InputFiles& files, const InputRules& rules) {
  if (rules.windows && HasWildcard(path.substr(LastComponent(path, rules)))) {
    for (const FolderEntry& e : files.Match(path)) {
      if (!e.hidden && e.kind == EntryKind::kFile) return true;
    }
    return false;
  }
  return files.Kind(path) != PathKind::kMissing;
}

std::vector<ConversionJob> ExpandInputs(const std::vector<std::string>& inputs, InputFiles& files,
                                        const InputRules& rules,
                                        const std::optional<std::string>& outputFolder) {
  Expansion expansion(files, rules, outputFolder);
  for (const std::string& input : inputs) expansion.Input(input, inputs.size() > 1);
  // A member is not moved implicitly on return; without std::move the whole list would be copied.
  return std::move(expansion.jobs);
}

}  // namespace tobrino
