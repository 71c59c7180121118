#!/usr/bin/env bash
# Runs a command with a PulseAudio server to play into: the user's own when one answers, else a
# server of our own whose default sink is a null sink, stopped again afterwards. Where none can
# start, the command runs anyway (the sound test then skips and says why).
set -u
started=0
if command -v pactl >/dev/null && ! pactl info >/dev/null 2>&1 && command -v pulseaudio >/dev/null; then
  if pulseaudio -D --exit-idle-time=-1 -n --load=module-null-sink \
      --load=module-native-protocol-unix >/dev/null 2>&1; then
    started=1
    for _ in $(seq 50); do
      pactl info >/dev/null 2>&1 && break
      sleep 0.1
    done
  fi
fi
"$@"
status=$?
# Only the server started here is asked to end.
((started)) && pactl exit >/dev/null 2>&1
exit $status
