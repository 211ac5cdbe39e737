#!/usr/bin/env bash
# with_xvfb.sh — runs a command with DISPLAY set to a virtual X server of its own.
#
#   tests/support/with_xvfb.sh SCREEN COMMAND...      e.g. with_xvfb.sh 640x480x24 bash window_test.sh ...
#
# The server picks a free display number itself and reports it (-displayfd), so that tests that
# start servers at the same moment never race for one number, as xvfb-run -a can. -noreset: the
# server stays up when its last client leaves, so a client connecting then is not refused. The
# server ends with the command; the command's exit status is the script's.
set -u
screen=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/paxxvfb-XXXXXX")
server=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$dir"' EXIT
trap 'exit 143' TERM INT
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
server=$!
display=
read -r display <"$dir/display"
if [ -z "$display" ]; then
    wait "$server"
    echo "with_xvfb: Xvfb did not start: $(tail -3 "$dir/xvfb.log")" >&2
    exit 1
fi
DISPLAY=:$display "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
server=
exit $status
