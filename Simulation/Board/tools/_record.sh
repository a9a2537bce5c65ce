# Sourced by every stand-in board tool: records the call in $QZ_SIM_TOOL_LOG (one line per call,
# the tool's name and its arguments) and checks that a simulated board root is set, so that a
# stand-in can never act on the host's own files.
tool=$(basename "$0")
if [ -n "${QZ_SIM_TOOL_LOG:-}" ]; then
  printf '%s' "$tool" >> "$QZ_SIM_TOOL_LOG"
  for a in "$@"; do printf ' %s' "$a" >> "$QZ_SIM_TOOL_LOG"; done
  printf '\n' >> "$QZ_SIM_TOOL_LOG"
fi
if [ -z "${QZ_BOARD_ROOT:-}" ] || [ "$QZ_BOARD_ROOT" = "/" ]; then
  echo "$tool (stand-in): QZ_BOARD_ROOT is not a simulated board" >&2
  exit 97
fi
