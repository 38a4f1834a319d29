# Sourced by test.sh: runs each stage of the test command and keeps its wall time and the
# processor time of what it ran, so the end of the output says where the time went (and where a
# failed run stopped). Processor time over the cores a machine has is about the wall time a
# stage would take there if it kept them all busy: the two-core estimate is half of it.
stage_names=()
stage_seconds=()
stage_cpu=()
stage_started=$SECONDS

stage_clock() {
  printf '%d:%02d' $(($1 / 60)) $(($1 % 60))
}

# Sets stage_cpu_now to the whole seconds of processor time (user and system) of this shell's
# finished children. Everything runs in this shell: a subshell has no children of its own yet.
stage_times_file=$(mktemp)
stage_cpu_now=0
stage_read_cpu() {
  local user sys minutes seconds
  times >"$stage_times_file"
  { read -r _ _; read -r user sys; } <"$stage_times_file"
  stage_cpu_now=0
  for t in "$user" "$sys"; do
    minutes=${t%%m*}
    seconds=${t#*m}
    seconds=${seconds%%.*}
    stage_cpu_now=$((stage_cpu_now + minutes * 60 + 10#$seconds))
  done
}

# stage NAME COMMAND...: runs COMMAND, prints its wall time, and fails as it failed.
stage() {
  local name=$1 start=$SECONDS cpu_start rc=0
  stage_read_cpu
  cpu_start=$stage_cpu_now
  shift
  echo "== $name"
  "$@" || rc=$?
  stage_read_cpu
  local cpu=$((stage_cpu_now - cpu_start))
  stage_names+=("$name")
  stage_seconds+=($((SECONDS - start)))
  stage_cpu+=("$cpu")
  echo "== $name: $(stage_clock $((SECONDS - start))), processor $(stage_clock "$cpu")$([ $rc -ne 0 ] && echo " (failed, exit $rc)")"
  return $rc
}

stage_summary() {
  echo
  echo "Stage times (wall, processor):"
  local i cpu_total=0
  for i in "${!stage_names[@]}"; do
    printf '  %-22s %8s %9s\n' "${stage_names[$i]}" "$(stage_clock "${stage_seconds[$i]}")" "$(stage_clock "${stage_cpu[$i]}")"
    cpu_total=$((cpu_total + stage_cpu[i]))
  done
  printf '  %-22s %8s %9s\n' "total" "$(stage_clock $((SECONDS - stage_started)))" "$(stage_clock "$cpu_total")"
}
