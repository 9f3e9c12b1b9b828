#!/bin/sh
# Quorvel call-event script: pauses the media players that are playing when a call starts and
# resumes them when that call has ended. Switch it on for both the start and the end of a call.
#
# Quorvel runs it as: <script> do_action [handed value] number name contact-id line label
#   connection-id application memo-subject memo-body [parameters]
# The handed value is what this script printed at the call's earlier event after its own name and
# ":"; the connection id is "-1" once the call has ended. Players are reached over the session bus
# (MPRIS) with dbus-send; without a bus or a player the script does nothing.

[ "$1" = do_action ] || exit 0
shift
set -f
me=$(basename "$0" .scpt)
handed=
case "$1" in
    paused=*) handed=${1#paused=}; shift ;;
esac
connection=$6
command -v dbus-send >/dev/null 2>&1 || exit 0

players() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.ListNames 2>/dev/null |
        sed -n 's/^ *string "\(org\.mpris\.MediaPlayer2\.[A-Za-z0-9._-]*\)"$/\1/p'
}

status() {
    dbus-send --session --print-reply --dest="$1" /org/mpris/MediaPlayer2 \
        org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player string:PlaybackStatus 2>/dev/null |
        sed -n 's/^ *variant *string "\(.*\)"$/\1/p'
}

send() {
    dbus-send --session --print-reply --dest="$1" /org/mpris/MediaPlayer2 \
        "org.mpris.MediaPlayer2.Player.$2" >/dev/null 2>&1
}

if [ "$connection" = "-1" ]; then
    old_ifs=$IFS
    IFS=,
    for player in $handed; do
        case "$player" in
            *[!A-Za-z0-9._-]*) continue ;;
            org.mpris.MediaPlayer2.?*) send "$player" Play ;;
        esac
    done
    IFS=$old_ifs
    exit 0
fi

paused=
for player in $(players); do
    if [ "$(status "$player")" = Playing ] && send "$player" Pause; then
        paused=${paused:+$paused,}$player
    fi
done
if [ -n "$paused" ]; then
    printf '%s:paused=%s\n' "$me" "$paused"
fi
exit 0
