# The frame of the release's checks, sourced by deb_check.sh and
# msi_check.sh: each check prints one line, ok or FAIL, and counts its
# failures; a work folder that goes at the exit.
failures=0
check() {  # check WHAT COMMAND...: one line, ok or FAIL
  local what=$1
  shift
  if "$@"; then
    echo "  ok    $what"
  else
    echo "  FAIL  $what"
    failures=$((failures + 1))
  fi
}
same() { [ "$1" = "$2" ] || { printf '    got:      %s\n    expected: %s\n' "$1" "$2"; return 1; }; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
