// Where the terminal command keeps au.ini.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tobrino {

// The folder of the user's configuration files below which the command keeps
// its own folder: $XDG_CONFIG_HOME when that is an absolute path, else
// $HOME/.config; nullopt when neither can be had. (A relative
// XDG_CONFIG_HOME is no setting: it would mean another folder in every
// working directory.)
std::optional<std::string> UserConfigFolder(const char* xdgConfigHome, const char* home);

// au.ini beside the binary (`besideBinary`, from IniPathFromModulePath) when
// something of that name is there, as a portable copy keeps it; else
// <UserConfigFolder>/tobrino/au.ini, so that a command installed in a folder
// its users cannot write still keeps each user's settings; else the path
// beside the binary.
std::optional<std::string> TerminalIniPath(const std::optional<std::string>& besideBinary,
                                           const std::function<bool(const std::string&)>& exists,
                                           const char* xdgConfigHome, const char* home);

}  // namespace tobrino
