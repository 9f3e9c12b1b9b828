#!/usr/bin/env bash
# Runs inside run-test.sh --dbus. A notification service that the machine's session configuration
# would activate (a service file in $XDG_DATA_HOME, where a desktop's daemon could stand as well as
# in /usr/share) must not be started by the tests' bus; a service the test provides must be.
set -euo pipefail
: "${QUORVEL_TEST_SANDBOX:?run through run-test.sh --dbus}"

work=$QUORVEL_TEST_SANDBOX/sealedbus
mkdir -p "$work" "$XDG_DATA_HOME/dbus-1/services"
failed=0
check() {
    if "$@"; then echo "PASS: $desc"; else echo "FAIL: $desc"; failed=$((failed + 1)); fi
}

# A stand-in daemon that only leaves a mark that it was started.
service() { # name marker
    cat >"$work/$1.sh" <<SCRIPT
#!/bin/sh
echo started >"$2"
SCRIPT
    chmod +x "$work/$1.sh"
    printf '[D-BUS Service]\nName=%s\nExec=%s\n' "$1" "$work/$1.sh"
}
ask() { # name
    dbus-send --session --print-reply --reply-timeout=5000 --dest="$1" /org/freedesktop/Notifications \
        org.freedesktop.Notifications.GetServerInformation >/dev/null 2>&1 || true
}

service org.freedesktop.Notifications "$work/machine-started" \
    >"$XDG_DATA_HOME/dbus-1/services/org.freedesktop.Notifications.service"

desc="the machine's session configuration would start the service in \$XDG_DATA_HOME"
dbus-run-session -- bash -c "$(declare -f ask); ask org.freedesktop.Notifications"
check test -e "$work/machine-started"
rm -f "$work/machine-started"

desc="the tests' bus does not start it"
ask org.freedesktop.Notifications
check test ! -e "$work/machine-started"

desc="nobody owns org.freedesktop.Notifications on the tests' bus"
owner() {
    ! dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetNameOwner \
        string:org.freedesktop.Notifications >/dev/null 2>&1
}
check owner

desc="a service the test provides is started"
service org.quorvel.SealedBusProbe "$work/test-started" \
    >"$QUORVEL_TEST_DBUS_SERVICES/org.quorvel.SealedBusProbe.service"
ask org.quorvel.SealedBusProbe
check test -e "$work/test-started"

echo "$((4 - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
