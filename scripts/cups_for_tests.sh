# Sourced by test.sh: a CUPS scheduler of the test run's own for the printing tests, which make
# their own queues on it. cups_for_tests_start starts cupsd with a configuration, spool and
# state of its own in a temporary folder, listening only on a private socket in that folder and
# on a free loopback port, and points the tests at it (CUPS_SERVER). Nothing of the machine's
# own scheduler is used or touched. cups_for_tests_stop stops that scheduler only, by the
# process id it was started with, and removes its folder.
#
# Without cupsd the printing tests skip, unless CI=true: there a missing scheduler fails the
# run, so a CI that lost its scheduler does not pass with the printing untested.
#
# The stalled-server test pauses this scheduler for a moment (TOVRA_TEST_CUPSD_PID); no other
# process is ever signalled.
cups_for_tests_pid=""
cups_for_tests_dir=""

cups_for_tests_in_ci() {
  [ "$(printf '%s' "${CI:-}" | tr '[:upper:]' '[:lower:]')" = "true" ]
}

cups_for_tests_missing() {
  echo "$1" >&2
  if cups_for_tests_in_ci; then
    echo "CI=true: printing must be tested, stopping here" >&2
    return 1
  fi
  echo "the printing tests will skip" >&2
  return 0
}

cups_for_tests_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()' \
    2>/dev/null || echo $((20000 + RANDOM % 20000))
}

cups_for_tests_start() {
  if ! command -v cupsd >/dev/null 2>&1; then
    cups_for_tests_missing "cupsd is not installed (scripts/setup.sh installs it)"
    return
  fi
  [ -n "$cups_for_tests_pid" ] && return 0
  local dir port
  dir=$(mktemp -d /tmp/tovra-cups.XXXXXX)
  port=$(cups_for_tests_free_port)
  mkdir -p "$dir/ppd" "$dir/spool/tmp" "$dir/state/certs" "$dir/cache" "$dir/log"
  chmod 755 "$dir" "$dir/spool" "$dir/state"
  chmod 1777 "$dir/spool/tmp"
  cat >"$dir/cupsd.conf" <<EOF
Listen $dir/cups.sock
Listen 127.0.0.1:$port
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow from 127.0.0.1
  Allow from @LOCAL
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
  cat >"$dir/cups-files.conf" <<EOF
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/spool/tmp
StateDir $dir/state
CacheDir $dir/cache
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
FileDevice Yes
EOF
  cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
  cups_for_tests_pid=$!
  cups_for_tests_dir=$dir
  export CUPS_SERVER="$dir/cups.sock"
  export TOVRA_TEST_CUPSD_PID=$cups_for_tests_pid
  for _ in $(seq 1 50); do
    if lpstat -r 2>/dev/null | grep -q "scheduler is running"; then
      echo "print scheduler for the tests: $CUPS_SERVER and 127.0.0.1:$port (process $cups_for_tests_pid)"
      return 0
    fi
    if ! kill -0 "$cups_for_tests_pid" 2>/dev/null; then break; fi
    sleep 0.2
  done
  local log
  log=$(cat "$dir/log/cupsd.out" "$dir/log/error_log" 2>/dev/null | tail -5)
  cups_for_tests_stop
  cups_for_tests_missing "the tests' print scheduler did not start: $log"
}

cups_for_tests_stop() {
  if [ -n "$cups_for_tests_pid" ]; then
    # A test that failed half-way may have left it paused: a paused process ignores the stop.
    kill -CONT "$cups_for_tests_pid" 2>/dev/null || true
    kill "$cups_for_tests_pid" 2>/dev/null || true
    wait "$cups_for_tests_pid" 2>/dev/null || true
    cups_for_tests_pid=""
  fi
  if [ -n "$cups_for_tests_dir" ]; then
    [ -n "${TOVRA_KEEP_CUPS_DIR:-}" ] || rm -rf "$cups_for_tests_dir"
    cups_for_tests_dir=""
  fi
  unset CUPS_SERVER TOVRA_TEST_CUPSD_PID
}
