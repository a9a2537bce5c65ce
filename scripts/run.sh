#!/usr/bin/env bash
# Builds the release configuration and starts the factory test application: on the unit's board
# against the real unit, on a PC against the simulated unit and board (in a window; under a
# virtual display when no display is there). Installs what is missing first (needs root then).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" release

app="$root/build/release/Panel/Main/QZFactoryTest"
if [ ! -x "$app" ]; then
  echo "run.sh: everything built, but the application itself is not there yet: its entry"
  echo "(Panel/Main) has not been written. Nothing was started."
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ ! -e /dev/dri/card0 ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$app" "$@"
fi
exec "$app" "$@"
