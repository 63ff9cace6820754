#!/usr/bin/env bash
# Writes a Debian changelog made from CHANGELOG.md to the standard output:
# one entry for the package's version, each section of CHANGELOG.md a starred
# line, its items below it, rewrapped to fit Debian's 80 columns.
#   debian_changelog.sh CHANGELOG PACKAGE VERSION MAINTAINER DATE
#       DATE as date -R writes it
set -euo pipefail
[ $# -eq 5 ] || {
  sed -n '2,6s/^# \{0,1\}//p' "$0" >&2
  exit 2
}
changelog=$1 package=$2 version=$3 maintainer=$4 date=$5

printf '%s (%s) unstable; urgency=medium\n\n' "$package" "$version"
# From the first section on: "## T" is a starred line; "### D" (a date) a
# line "D:" below it; "- " starts an item,
# "  - " an item within it; a line at the margin that is no item (such as
# "Added:") a paragraph of its own; any other line goes on with what came
# before it. Bold marks are dropped.
awk -v width=78 '
  function flush(  words, n, i, line) {
    if (text == "") return
    n = split(text, words, " ")
    line = first
    for (i = 1; i <= n; i++) {
      if (line != first && line != rest && length(line) + 1 + length(words[i]) > width) {
        print line
        line = rest
      }
      line = (line == first || line == rest) ? line words[i] : line " " words[i]
    }
    print line
    text = ""
  }
  function start(f, r, t) { flush(); first = f; rest = r; text = t }
  /^## / { started = 1 }
  !started { next }
  { gsub(/\*\*/, "") }
  /^## / { if (sections++) { flush(); print "" } start("  * ", "    ", substr($0, 4)); next }
  /^### / { start("    ", "    ", substr($0, 5) ":"); next }
  /^- / { start("    - ", "      ", substr($0, 3)); next }
  /^  - / { start("      + ", "        ", substr($0, 5)); next }
  /^$/ { flush(); next }
  /^[^ ]/ { start("    ", "    ", $0); next }
  { sub(/^ +/, ""); text = text " " $0 }
  END { flush() }
' "$changelog"
printf '\n -- %s  %s\n' "$maintainer" "$date"
