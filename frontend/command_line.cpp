/*
 * Cuts the program name off a command line and turns the remaining text, or arguments already
 * split, into a list of paths. WavPathsFromCommandText consults `exists` only when the text does
 * not open with a quote, and tries the whole text before its pieces. The disk is reached only
 * through that callback.
 */
#include "frontend/command_line.h"

namespace tobrino {

std::string_view CommandLineText(std::string_view commandLine, CharWidthFn charWidth) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(commandLine.data());
  const std::size_t size = commandLine.size();
  std::size_t i = 0;
  if (size > 0 && bytes[0] == '"') {
    ++i;
    while (i < size && bytes[i] != '"') i += charWidth(bytes + i, size - i);
    if (i < size) ++i;  // the closing quote
    // The last step may pass the end when the line stops inside a character, and substr throws for
    // a start beyond the size.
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
  // Without a closing quote find gives npos, and substr then takes all the rest.
  return inside.substr(0, inside.find('"'));
}

std::vector<std::string> SplitCommandText(std::string_view text) {
  std::vector<std::string> pieces;
  std::string piece;
  bool inPiece = false;  // a piece has begun, if only with a quote
  bool quoted = false;
  for (const char c : text) {
    if (c == '"') {
      // A quote switches grouping without ending the piece: a"b c"d is the single piece ab cd.
      quoted = !quoted;
      inPiece = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inPiece) pieces.push_back(std::move(piece));
      // A moved-from string has an unspecified value, so it is emptied before the next piece.
      piece.clear();
      inPiece = false;
    } else {
      piece += c;
      inPiece = true;
    }
  }
  if (inPiece) pieces.push_back(std::move(piece));
  return pieces;
}

std::vector<std::string> WavPathsFromCommandText(std::string_view text, const ExistsFn& exists) {
  if (!text.empty() && text.front() == '"') {
    std::vector<std::string> pieces = SplitCommandText(text);
    // One piece is the one path that WavPathFromCommandText reads (text
    // after the closing quote that forms no piece included).
    if (pieces.size() <= 1) return {std::string(WavPathFromCommandText(text))};
    return pieces;
  }
  const std::string whole(text);
  if (exists(whole)) return {whole};
  std::vector<std::string> pieces = SplitCommandText(text);
  if (pieces.size() >= 2) {
    for (const std::string& p : pieces) {
      // One hit returns every piece, the missing ones included.
      if (exists(p)) return pieces;
    }
  }
  return {whole};
}

std::vector<std::string> WavPathsFromArguments(const std::vector<std::string>& arguments,
                                               const ExistsFn& exists) {
  if (arguments.size() >= 2) {
    bool anyExists = false;
    std::string joined;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      anyExists = anyExists || exists(arguments[i]);
      if (i > 0) joined += ' ';
      joined += arguments[i];
    }
    if (!anyExists && exists(joined)) return {joined};
  }
  return arguments;
}

}  // namespace tobrino
