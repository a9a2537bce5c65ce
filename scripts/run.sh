#!/usr/bin/env bash
# Builds the program in the release configuration and starts the factory test application: on the
# unit's board against the real unit, on a PC against the simulated unit and board (in a window;
# under a virtual display when no display is there). Installs what is missing first (needs root
# then). Only the target "program" is built (the executable, its libraries and its stand-ins on a
# PC): no test suite, benchmark or ARM build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" release program

app="$root/build/release/Panel/Main/QZFactoryTest"
if [ ! -x "$app" ]; then
  echo "run.sh: the build did not leave the program at $app; nothing was started." >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ ! -e /dev/dri/card0 ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$app" "$@"
fi
exec "$app" "$@"
