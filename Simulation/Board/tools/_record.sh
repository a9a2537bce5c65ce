# Sourced by every stand-in board tool: records the call in $QZ_SIM_TOOL_LOG (one line per call,
# the tool's name and its arguments) and in $QZ_SIM_TOOL_LOG.calls (each call as its argument
# count and the words, every one ended by a NUL, so that arguments holding blanks stay apart), and
# checks that a simulated board root is set, so that a stand-in can never act on the host's own
# files. What a tool answers is set per test in the board's tree, below $answers.
tool=$(basename "$0")
if [ -n "${QZ_SIM_TOOL_LOG:-}" ]; then
  printf '%s' "$tool" >> "$QZ_SIM_TOOL_LOG"
  for a in "$@"; do printf ' %s' "$a" >> "$QZ_SIM_TOOL_LOG"; done
  printf '\n' >> "$QZ_SIM_TOOL_LOG"
  printf '%d\000' $# >> "$QZ_SIM_TOOL_LOG.calls"
  printf '%s\000' "$tool" "$@" >> "$QZ_SIM_TOOL_LOG.calls"
fi
if [ -z "${QZ_BOARD_ROOT:-}" ] || [ "$QZ_BOARD_ROOT" = "/" ]; then
  echo "$tool (stand-in): QZ_BOARD_ROOT is not a simulated board" >&2
  exit 97
fi
answers="$QZ_BOARD_ROOT/var/stand-in/$tool"

# The exit status set for this tool ("status" in its answers), 0 when none is set.
tool_status() {
  cat "$answers/status" 2>/dev/null || echo 0
}

# The file of the next answer of a sequence NAME.1, NAME.2, ... in the tool's answers (NAME.calls
# counts the calls since the sequence was set): each call
# takes the next one, the last one repeating. Prints nothing when none is set.
next_answer() {
  mkdir -p "$answers"
  n=$(cat "$answers/$1.calls" 2>/dev/null || echo 0)
  n=$((n + 1))
  echo "$n" > "$answers/$1.calls"
  while [ "$n" -gt 1 ] && [ ! -e "$answers/$1.$n" ]; do n=$((n - 1)); done
  if [ -e "$answers/$1.$n" ]; then printf '%s\n' "$answers/$1.$n"; fi
}

# The host path of a board path; refuses (exit 2) a path that is not absolute or climbs with "..".
board_path() {
  case "$1" in
    /*) ;;
    *) echo "$tool (stand-in): $1 is not an absolute path" >&2; exit 2 ;;
  esac
  case "/$1/" in
    */../*) echo "$tool (stand-in): $1 climbs out with .." >&2; exit 2 ;;
  esac
  printf '%s%s\n' "$QZ_BOARD_ROOT" "$1"
}

# The plain answer of a tool: the output set for it ("output"), then its exit status.
answer_plainly() {
  if [ -f "$answers/output" ]; then cat "$answers/output"; fi
  exit "$(tool_status)"
}

# Holds the board's mount table for this tool until it ends: mount and umount read and rewrite
# /proc/mounts and move files in and out of folders, and the program's media tests run them for
# several ports at once, so one table change at a time.
lock_mount_table() {
  mkdir -p "$QZ_BOARD_ROOT/var/stand-in"
  exec 9>> "$QZ_BOARD_ROOT/var/stand-in/mounts.lock"
  flock 9
}
