#!/bin/sh
# Quorvel call-event script: writes one line for each call event it is switched on for into
# "CallJournal.txt" beside the script: the time, "start" or "end", the number, the caller's name
# and the own number called, separated by tabs.
#
# Quorvel runs it as: <script> do_action number name contact-id line label connection-id
#   application memo-subject memo-body [parameters]
# (A value handed on from an earlier event would come first, but this script never hands one.)

[ "$1" = do_action ] || exit 0
shift
number=$1
name=$2
line=$4
connection=$6
event=start
[ "$connection" = "-1" ] && event=end

clean() {
    printf '%s' "$1" | tr '\t\r\n' '   '
}

journal="$(dirname "$0")/CallJournal.txt"
printf '%s\t%s\t%s\t%s\t%s\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$event" "$(clean "$number")" "$(clean "$name")" \
    "$(clean "$line")" >> "$journal"
exit 0
