/*
 * Cuts the program name off the command line, then the quotes off what is left: `"C:\a b\x.exe"
 * "in.wav"` becomes `"in.wav"` and then in.wav. Both results are views into the caller's bytes.
 */
#include "shell/command_line.h"

namespace tobrino {

std::string_view CommandLineText(std::string_view commandLine, CharWidthFn charWidth) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(commandLine.data());
  const std::size_t size = commandLine.size();
  std::size_t i = 0;
  if (size > 0 && bytes[0] == '"') {
    ++i;
    while (i < size && bytes[i] != '"') i += charWidth(bytes + i, size - i);
    if (i < size) ++i;  // the closing quote
    // A width reaching past the last byte would otherwise make substr throw.
    if (i > size) i = size;
  } else {
    while (i < size && bytes[i] > ' ') ++i;
  }
  while (i < size && bytes[i] >= 1 && bytes[i] <= ' ') ++i;
  return commandLine.substr(i);
}

std::string_view WavPathFromCommandText(std::string_view text) {
  if (text.empty() || text.front() != '"') return text;
  const std::string_view inside = text.substr(1);
  return inside.substr(0, inside.find('"'));
}

}  // namespace tobrino
