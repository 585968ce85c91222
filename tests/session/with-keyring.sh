#!/bin/sh
# Runs the given command on a private session bus with an unlocked keyring
# service whose files live in a temporary folder, so that tests of the real
# keyring never touch the user's own. Without the tools, runs the command as it
# is (the keyring test then skips itself).
if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
  exec "$@"
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/data" "$home/runtime"
chmod 700 "$home/runtime"
HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
  dbus-run-session -- sh -c '
    printf "%s" vantiko-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
    VANTIKO_TEST_KEYRING=1 "$@"' sh "$@"
