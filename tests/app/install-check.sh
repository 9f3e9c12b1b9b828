#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop needs of it: the program
# and its plugins (stripped), the desktop entry, the icon at the theme's sizes and as SVG, valid AppStream
# metadata, and the files the program reads from disk (share/quorvel). Then the installed program is started offscreen with the source and build trees
# hidden from it, must come up, load its sound plugin when asked about the sound output, and end
# cleanly on SIGTERM.
#   install-check.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-install.XXXXXX")
log=$prefix.log
trap 'rm -rf "$prefix" "$log" "$prefix.lsan.supp"' EXIT
fail() { echo "install-check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" --strip > /dev/null

files=(
    bin/quorvel
    share/applications/quorvel.desktop
    share/metainfo/org.quorvel.Quorvel.metainfo.xml
    share/icons/hicolor/scalable/apps/quorvel.svg
    share/icons/hicolor/symbolic/apps/quorvel-tray-connected-symbolic.svg
    share/icons/hicolor/symbolic/apps/quorvel-tray-offline-symbolic.svg
    share/quorvel/ccodes.plist
    share/quorvel/WebApp/index.html
)
for size in 16 22 24 32 48 64 128 256; do
    files+=("share/icons/hicolor/${size}x${size}/apps/quorvel.png")
done
for f in "${files[@]}"; do
    [ -s "$prefix/$f" ] || fail "missing $f"
done
# The plugins loaded on first use, in the library folder the build chose (lib or lib/<arch>).
for plugin in print sound storage keyring; do
    found=$(find "$prefix" -name "libquorvel_$plugin.so" -path '*/quorvel/*')
    [ -n "$found" ] || fail "missing the $plugin plugin"
    if readelf -S "$found" | grep -q '\.debug_info'; then
        fail "--strip left debug information in $found"
    fi
done
for size in 16 48 256; do
    # A PNG of the stated size: width and height sit at bytes 16-23 of the header.
    dims=$(od -An -tu4 --endian=big -j16 -N8 "$prefix/share/icons/hicolor/${size}x${size}/apps/quorvel.png" | tr -s ' ')
    [ "$dims" = " $size $size" ] || fail "icon ${size}x${size} is$dims"
done
appstreamcli validate --no-net "$prefix/share/metainfo/org.quorvel.Quorvel.metainfo.xml"
if readelf -S "$prefix/bin/quorvel" | grep -q '\.debug_info'; then
    fail "--strip left debug information in bin/quorvel"
fi
echo "install-check: installed files present, metainfo valid, program stripped"

# The installed program alone: the trees it was built from are hidden behind empty folders.
if ! unshare --mount --propagation private true 2> /dev/null; then
    echo "install-check: cannot hide the source tree here (needs root); skipping the start"
    exit 77
fi
hide="mount -t tmpfs none '$src'"
case "$build" in
    "$src"/*) ;;
    *) hide="$hide && mount -t tmpfs none '$build'" ;;
esac
cd /
unset QUORVEL_RESOURCES
# A sanitizer build reads its leak suppressions at exit: from a copy the hiding leaves visible.
if [[ "${LSAN_OPTIONS:-}" =~ suppressions=([^:]*) ]]; then
    cp "${BASH_REMATCH[1]}" "$prefix.lsan.supp"
    export LSAN_OPTIONS=${LSAN_OPTIONS/"suppressions=${BASH_REMATCH[1]}"/"suppressions=$prefix.lsan.supp"}
fi
unshare --mount --propagation private -- bash -c "$hide && exec '$prefix/bin/quorvel'" 2> "$log" &
pid=$!
# A failure from here on must not leave the program running.
trap 'kill "$pid" 2> /dev/null || true; rm -rf "$prefix" "$log" "$prefix.lsan.supp"' EXIT
# a hang bound only: a loaded machine starts the program slowly
for _ in $(seq 1200); do
    grep -q "Quorvel started" "$log" && break
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
done
grep -q "Quorvel started" "$log" || { cat "$log" >&2; fail "the installed program did not start"; }
# A question about the sound output loads the sound plugin from the installed library folder.
dbus-send --session --print-reply --dest=org.quorvel.Quorvel /org/quorvel/Quorvel \
    org.quorvel.Quorvel.Commands.IsMuted > /dev/null || { cat "$log" >&2; fail "IsMuted was not answered"; }
if grep -q "cannot be loaded" "$log"; then
    cat "$log" >&2
    fail "the installed program did not find its plugins"
fi
kill -TERM "$pid"
rc=0
wait "$pid" || rc=$?
[ "$rc" -eq 0 ] || { cat "$log" >&2; fail "the installed program ended with $rc"; }
echo "install-check: the installed program started without the source tree and ended cleanly"
