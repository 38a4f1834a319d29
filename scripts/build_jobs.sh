# How many jobs a build of these scripts runs at once, sourced by them:
#   build_jobs    prints TOVRA_JOBS when set, else the number of cores
# A machine that does other work meanwhile, or has little memory, builds with fewer:
#   TOVRA_JOBS=2 ./scripts/run.sh --demo

build_jobs() {
  local jobs=${TOVRA_JOBS:-$(nproc)}
  # ninja reads 0 as "no limit": only a whole number from 1 is a limit.
  if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "TOVRA_JOBS is the number of build jobs at once, a whole number from 1 (it is \"$jobs\")" >&2
    return 1
  fi
  echo "$jobs"
}
