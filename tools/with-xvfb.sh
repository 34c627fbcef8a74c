#!/bin/sh
# Runs a command against a virtual X server of its own (Xvfb with Mesa's llvmpipe for GL), then
# stops the server and returns the command's exit status.
#   tools/with-xvfb.sh "SERVER ARGUMENTS" COMMAND [ARGUMENT...]
# The server picks a free display number itself and writes it out once it accepts connections
# (-displayfd): parallel servers never race for a number, and the command never starts before
# its server is ready. Local connections need no cookie, so no authority file can go stale.
# -noreset: by default an X server resets whenever its last client leaves, and a client that
# connects during the reset is turned away; test processes come and go all the time.
set -eu
server_args=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/oskra-xvfb.XXXXXX")
mkfifo "$dir/display"
# shellcheck disable=SC2086
Xvfb -displayfd 3 -nolisten tcp -noreset $server_args 3>"$dir/display" 2>"$dir/log" &
server=$!
stop() {
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    rm -rf "$dir"
}
trap stop EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
display=""
read -r display <"$dir/display" || true
if [ -z "$display" ]; then
    echo "with-xvfb: Xvfb did not start:" >&2
    tail -n 5 "$dir/log" >&2
    exit 1
fi
status=0
DISPLAY=":$display" "$@" || status=$?
exit "$status"
