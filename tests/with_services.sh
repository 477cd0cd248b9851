#!/usr/bin/env bash
# Runs a command with the services the tests need, all private to this run:
# an Xvfb display, a PulseAudio daemon whose default sink is a null sink
# (record "qrn_null.monitor" to hear what was played), a session D-Bus, and
# a scratch HOME so no test touches the user's own settings.
# Everything is stopped when the command ends; its exit status is returned.
# Ended early (SIGINT, SIGTERM, SIGHUP), it ends the command with all it
# started first; killed outright, its services still end (parent-death
# signal).
set -u
scratch=$(mktemp -d /tmp/qrn-test.XXXXXX)
pids=()
cmd=
cleanup() {
    if [ -n "$cmd" ] && kill -0 "$cmd" 2>/dev/null; then
        kill -TERM -- "-$cmd" 2>/dev/null
        sleep 2
        kill -KILL -- "-$cmd" 2>/dev/null
    fi
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
# A service ends when this script ends, whichever way it ends.
tied=()
command -v setpriv >/dev/null && tied=(setpriv --pdeathsig TERM --)

export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" XDG_CONFIG_HOME="$scratch/home/.config"
export XDG_DATA_HOME="$scratch/home/.local/share"
unset APPDATA
# Tk's own open and save dialogs, which tests stand in for; the tests of
# the desktop's dialogs turn this off for themselves.
export QRN_FILE_DIALOG=tk
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
chmod 700 "$XDG_RUNTIME_DIR"

# Xvfb picks a free display number itself and writes it to the pipe.
exec 3<> <(:)
"${tied[@]}" Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 display <&3 || { echo "Xvfb did not start" >&2; cat "$scratch/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display"

"${tied[@]}" dbus-daemon --session --nofork --address="unix:path=$XDG_RUNTIME_DIR/bus" >"$scratch/dbus.log" 2>&1 &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"

export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse.sock"
"${tied[@]}" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    -L "module-null-sink sink_name=qrn_null" \
    -L "module-native-protocol-unix socket=$XDG_RUNTIME_DIR/pulse.sock auth-anonymous=1" \
    >"$scratch/pulse.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink qrn_null >/dev/null 2>&1 || { echo "PulseAudio did not start" >&2; cat "$scratch/pulse.log" >&2; exit 1; }

# The command runs in a process group of its own, so an early end reaches
# everything it started (ctest and the tests it runs), not only ctest.
set -m
"${tied[@]}" "$@" &
cmd=$!
set +m
# A second signal does not wait for the command's own clean-up.
signals=0
trap 'signals=$((signals + 1)); kill -"$([ $signals -gt 1 ] && echo KILL || echo TERM)" -- "-$cmd" 2>/dev/null' INT TERM HUP
while :; do
    wait "$cmd"
    status=$?
    kill -0 "$cmd" 2>/dev/null || break
done
cmd=
exit "$status"
