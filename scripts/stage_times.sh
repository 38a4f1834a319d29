# Sourced by test.sh: runs each stage of the test command and keeps its wall time, so the end of
# the output says where the time went (and where a failed run stopped).
stage_names=()
stage_seconds=()
stage_started=$SECONDS

stage_clock() {
  printf '%d:%02d' $(($1 / 60)) $(($1 % 60))
}

# stage NAME COMMAND...: runs COMMAND, prints its wall time, and fails as it failed.
stage() {
  local name=$1 start=$SECONDS rc=0
  shift
  echo "== $name"
  "$@" || rc=$?
  stage_names+=("$name")
  stage_seconds+=($((SECONDS - start)))
  echo "== $name: $(stage_clock $((SECONDS - start)))$([ $rc -ne 0 ] && echo " (failed, exit $rc)")"
  return $rc
}

stage_summary() {
  echo
  echo "Stage times:"
  local i
  for i in "${!stage_names[@]}"; do
    printf '  %-22s %8s\n' "${stage_names[$i]}" "$(stage_clock "${stage_seconds[$i]}")"
  done
  printf '  %-22s %8s\n' "total" "$(stage_clock $((SECONDS - stage_started)))"
}
