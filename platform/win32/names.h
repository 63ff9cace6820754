// Names on Windows as the system resolves them: what stands under a name,
// looked at without following a link, and a link the user gave followed to
// the file the system finds at its end, where writing then leads.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "conversion/platform.h"
#include "platform/owned.h"
#include "platform/writing_rules.h"

namespace tobrino::win32 {

struct HandleTraits {
  using Value = HANDLE;
  static HANDLE None() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { CloseHandle(h); }
};

// A handle, closed with its owner.
using Handle = Owned<HandleTraits>;

// The folder part of a path, with its separator: "" for the current folder.
std::wstring FolderOf(const std::wstring& path);

// `path` as the system makes it whole, from the current folder and drive
// (GetFullPathNameW); `path` itself where the system cannot.
std::wstring FullPath(const std::wstring& path);
// The same for an escaped name.
std::string FullName(const std::string& name);

// The volume and index of the file at `path`, through links; false when
// there is none.
bool IdentityOfPath(const std::wstring& path, FileIdentity& identity);
bool IdentityOfHandle(HANDLE file, FileIdentity& identity);

// Where writing under a name leads, and what the rules decided there.
struct Resolved {
  std::wstring path;         // the name written, at the end of any link
  std::wstring givenFolder;  // the folder of the name as given
  Entry entry;
  DWORD attributes = INVALID_FILE_ATTRIBUTES;  // of the entry, not following it
  Decision decision;
  std::string shown;  // `path` as a message names it
  std::string asked;  // the name the overwrite question gives
};

// Follows `name` (an escaped name), named as `naming` says, to where writing
// it leads, and decides there; nullopt with `error` when its folder cannot
// be reached.
std::optional<Resolved> Resolve(const std::string& name, Naming naming, DWORD& error);

// Whether the program runs under Wine, whose ReplaceFileW is not one step.
bool UnderWine();

}  // namespace tobrino::win32
