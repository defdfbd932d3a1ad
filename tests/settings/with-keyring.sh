#!/bin/bash
# Runs a test inside a private D-Bus session with an unlocked GNOME keyring of
# its own, in a throw-away home, so the real desktop keyring is never touched:
# the desktop's session bus is forgotten first, also where no private session
# can be made (the test then finds no keyring and skips itself).
set -uo pipefail
unset DBUS_SESSION_BUS_ADDRESS
if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
  exec "$@"
fi
HOME=$(mktemp -d)
export HOME
# Not exec: the shell stays to remove the home when the test has ended.
trap 'rm -rf "$HOME"' EXIT
dbus-run-session -- bash -c '
  eval "$(printf %s test-keyring | gnome-keyring-daemon --unlock --components=secrets --daemonize 2>/dev/null)"
  "$@"' keyring "$@" 2> >(grep -v -e "fd limit" -e "^dbus-daemon" >&2)
