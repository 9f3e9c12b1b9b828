#!/usr/bin/env bash
# Runs one test executable in a sealed environment:
#   run-test.sh [--dbus|--keyring] [--x11] -- <executable> [args...]
# --dbus     a private session bus (dbus-run-session) of its own configuration: it listens in the
#            sandbox and activates only the services a test puts into $QUORVEL_TEST_DBUS_SERVICES,
#            never one installed on the machine (a desktop's notification daemon, say)
# --keyring  the same bus with an unlocked gnome-keyring-daemon serving the Secret Service
# --x11      an X display of its own (Xvfb on a free display number) in $DISPLAY; the widgets
#            stay offscreen
set -euo pipefail

mode=plain
x11=no
while [ $# -gt 0 ]; do
    case "$1" in
        --dbus) mode=dbus; shift ;;
        --keyring) mode=keyring; shift ;;
        --x11) x11=yes; shift ;;
        --) shift; break ;;
        *) break ;;
    esac
done

sandbox=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-test.XXXXXX")
cleanup() {
    # the keyring daemon outlives the bus session unless told otherwise
    if [ -f "$sandbox/keyring.pid" ]; then kill "$(cat "$sandbox/keyring.pid")" 2>/dev/null || true; fi
    if [ -n "${xvfb_pid:-}" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$sandbox"
}
trap cleanup EXIT

mkdir -p "$sandbox/home" "$sandbox/config" "$sandbox/data" "$sandbox/cache" "$sandbox/runtime" \
    "$sandbox/dbus-services"
chmod 700 "$sandbox/runtime"
export HOME="$sandbox/home"
export XDG_CONFIG_HOME="$sandbox/config"
export XDG_DATA_HOME="$sandbox/data"
export XDG_CACHE_HOME="$sandbox/cache"
export XDG_RUNTIME_DIR="$sandbox/runtime"
export QUORVEL_TEST_SANDBOX="$sandbox"
export QUORVEL_TEST_DBUS_SERVICES="$sandbox/dbus-services"
export TZ=Europe/Berlin
export LANG=C.UTF-8
export LC_ALL=C.UTF-8
export QT_QPA_PLATFORM=offscreen
export QT_LOGGING_RULES="${QT_LOGGING_RULES:-quorvel.*.debug=false}"
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY XDG_SESSION_TYPE

if [ "$x11" = yes ]; then
    # Xvfb chooses a free display number and writes it once it accepts clients. Without -noreset
    # it starts afresh whenever its last client leaves: a keyboard layout a test has just set
    # would be gone, and a client connecting during the reset is refused.
    Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 3>"$sandbox/display" 2>"$sandbox/xvfb.log" &
    xvfb_pid=$!
    # a hang bound only: on a loaded machine Xvfb can take seconds
    for _ in $(seq 600); do
        [ -s "$sandbox/display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -s "$sandbox/display" ]; then
        echo "run-test.sh: Xvfb did not start" >&2
        cat "$sandbox/xvfb.log" >&2
        exit 1
    fi
    export DISPLAY=":$(tr -d '[:space:]' < "$sandbox/display")"
fi

# The machine's session configuration would read the service folders of /usr/share, /usr/local
# and $XDG_DATA_HOME, so any notification daemon or keyring installed there would answer the
# tests. This bus reads only the sandbox's own folder.
if [ "$mode" != plain ]; then
    cat >"$sandbox/session.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir=$sandbox/runtime</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$sandbox/dbus-services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
fi

case "$mode" in
    plain)
        "$@"
        ;;
    dbus)
        dbus-run-session --config-file="$sandbox/session.conf" -- "$@"
        ;;
    keyring)
        dbus-run-session --config-file="$sandbox/session.conf" -- bash -c '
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
