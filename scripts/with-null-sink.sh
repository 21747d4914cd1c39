#!/usr/bin/env bash
# Runs a command with a private PulseAudio server that plays into a 48 kHz null sink, so that
# Wine's waveOut has a working default device: with-null-sink.sh COMMAND ARGS...
# The server is stopped afterwards and the command's exit status returned.
set -uo pipefail
dir=$(mktemp -d /tmp/morv-pulse.XXXXXX)
mkdir -m 700 "$dir/runtime"
export XDG_RUNTIME_DIR="$dir/runtime"
export PULSE_SERVER="unix:$dir/native"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=file:"$dir/pulse.log" \
  -L "module-null-sink sink_name=nullsink rate=48000" \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$dir/native" >/dev/null 2>&1 &
server=$!
stop() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$dir"
}
trap stop EXIT
for _ in $(seq 1 100); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.05
done
if ! pactl info >/dev/null 2>&1; then
  echo "PulseAudio did not start:" >&2
  cat "$dir/pulse.log" >&2
  exit 1
fi
"$@"
