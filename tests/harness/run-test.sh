#!/usr/bin/env bash
# Runs one test executable in a sealed environment:
#   run-test.sh [--dbus|--keyring] -- <executable> [args...]
# --dbus     a private session bus (dbus-run-session)
# --keyring  the same bus with an unlocked gnome-keyring-daemon serving the Secret Service
set -euo pipefail

mode=plain
while [ $# -gt 0 ]; do
    case "$1" in
        --dbus) mode=dbus; shift ;;
        --keyring) mode=keyring; shift ;;
        --) shift; break ;;
        *) break ;;
    esac
done

sandbox=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-test.XXXXXX")
cleanup() {
    # the keyring daemon outlives the bus session unless told otherwise
    if [ -f "$sandbox/keyring.pid" ]; then kill "$(cat "$sandbox/keyring.pid")" 2>/dev/null || true; fi
    rm -rf "$sandbox"
}
trap cleanup EXIT

mkdir -p "$sandbox/home" "$sandbox/config" "$sandbox/data" "$sandbox/cache" "$sandbox/runtime"
chmod 700 "$sandbox/runtime"
export HOME="$sandbox/home"
export XDG_CONFIG_HOME="$sandbox/config"
export XDG_DATA_HOME="$sandbox/data"
export XDG_CACHE_HOME="$sandbox/cache"
export XDG_RUNTIME_DIR="$sandbox/runtime"
export QUORVEL_TEST_SANDBOX="$sandbox"
export TZ=Europe/Berlin
export LANG=C.UTF-8
export LC_ALL=C.UTF-8
export QT_QPA_PLATFORM=offscreen
export QT_LOGGING_RULES="${QT_LOGGING_RULES:-quorvel.*.debug=false}"
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY

case "$mode" in
    plain)
        "$@"
        ;;
    dbus)
        dbus-run-session -- "$@"
        ;;
    keyring)
        dbus-run-session -- bash -c '
            set -e
            # A non-empty unlock password keeps the daemon from asking a person for one.
            eval "$(printf %s quorvel-test | gnome-keyring-daemon --unlock --components=secrets)"
            eval "$(gnome-keyring-daemon --start --components=secrets)"
            # Fail loudly when no secret service came up, rather than letting keyring tests
            # time out; note the daemon so that cleanup can stop it should it outlive the bus.
            owner=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus / \
                org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null) || {
                echo "run-test.sh: no secret service on the test bus" >&2
                exit 1
            }
            echo "${owner##* }" > "$QUORVEL_TEST_SANDBOX/keyring.pid"
            export GNOME_KEYRING_CONTROL
            "$@"
        ' run-test "$@"
        ;;
esac
