# Sourced by test.sh: a CUPS scheduler for the printing tests, which make their own queues on it.
# cups_for_tests_start starts cupsd when none answers and remembers its process id;
# cups_for_tests_stop stops that one only, never a scheduler that was already running.
cups_for_tests_pid=""

cups_for_tests_running() {
  lpstat -r 2>/dev/null | grep -q "scheduler is running"
}

cups_for_tests_start() {
  if ! command -v cupsd >/dev/null 2>&1; then
    echo "cupsd is not installed: the printing tests will not find a scheduler" >&2
    return 0
  fi
  cups_for_tests_running && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "no CUPS scheduler runs and only root can start one: the printing tests will not find it" >&2
    return 0
  fi
  mkdir -p /run/cups
  cupsd -f >/dev/null 2>&1 &
  cups_for_tests_pid=$!
  for _ in $(seq 1 50); do
    cups_for_tests_running && return 0
    sleep 0.2
  done
  echo "cupsd did not answer within 10 seconds" >&2
}

cups_for_tests_stop() {
  if [ -n "$cups_for_tests_pid" ]; then
    kill "$cups_for_tests_pid" 2>/dev/null || true
    wait "$cups_for_tests_pid" 2>/dev/null || true
    cups_for_tests_pid=""
  fi
}
