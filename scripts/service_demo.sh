#!/usr/bin/env bash
# The scheduler service at work: starts zrschedd on a temporary root, adds a
# task every few seconds while it runs, and shows the runs it starts and
# records. Usage: scripts/service_demo.sh [BUILD_DIR]; ends on its own in
# about 20 seconds and removes what it made.
set -euo pipefail
build=${1:-build}
zrsched=$(realpath "$build/tools/zrsched")
zrschedd=$(realpath "$build/tools/zrschedd")
work=$(mktemp -d /tmp/zrsched-service-demo.XXXXXX)
export ZRSCHED_STATE_DIR=$work/state
# Event-log entries go to a socket of the demo's own, not the system log.
export ZRSCHED_SYSLOG_SOCKET=$work/no-syslog
service=
cleanup() {
  if [[ -n $service ]]; then kill "$service" 2>/dev/null || true; wait "$service" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Shows the command as it would be typed, then runs it.
show() {
  printf '$ %s' "$(basename "$1")"
  printf ' %q' "${@:2}"
  echo
  "$@"
}

in_seconds() { date -d "+$1 seconds" '+%d/%m/%Y %H:%M:%S'; }

echo "== the service on a temporary root"
show "$zrsched" setup --root "$work/root/"
echo "\$ zrschedd &"
"$zrschedd" 2>"$work/service.err" &
service=$!
for _ in $(seq 50); do grep -q running "$work/service.err" && break; sleep 0.1; done
show "$zrsched" service status

echo "== a task every few seconds, added while the service runs"
for i in 1 2 3; do
  show "$zrsched" task add --name "demo $i" --path /bin/sh \
    --args "-c 'echo task \$ZRSCHED_TASK_ID ran at \$(date +%T)'" \
    --start "$(in_seconds 2)" --every "$((i + 2))s" --exclude-days none
  sleep 3
done
sleep 6

echo "== what ran"
show "$zrsched" task list
show "$zrsched" service status
for log in "$ZRSCHED_STATE_DIR"/zrschedd/logs/*.log; do
  echo "--- $log"
  cat "$log"
done

echo "== stopping the service (SIGTERM)"
kill -TERM "$service"
status=0
wait "$service" || status=$?
service=
echo "zrschedd exited with status $status"
show "$zrsched" service status
