#!/bin/bash
# Runs a test inside a private D-Bus session with an unlocked GNOME keyring of
# its own, in a throw-away home, so the real desktop keyring is never touched.
set -euo pipefail
if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
  exec "$@" # the test skips itself without a session bus
fi
export HOME=$(mktemp -d)
trap 'rm -rf "$HOME"' EXIT
exec dbus-run-session -- bash -c '
  eval "$(printf %s test-keyring | gnome-keyring-daemon --unlock --components=secrets --daemonize 2>/dev/null)"
  "$@"' keyring "$@" 2> >(grep -v -e "fd limit" -e "^dbus-daemon" >&2)
