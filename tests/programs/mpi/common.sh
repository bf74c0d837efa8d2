# What zonaris-map's groups under mpirun share, beside what every end-to-end
# group does (../cli/common.sh). A group is one script, run as
#   bash GROUP.sh PROGRAM EXAMPLES_DIR MPIEXEC
# shellcheck source-path=SCRIPTDIR source=../cli/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../cli/common.sh"
mpiexec="$3"

# ranks N ARGS...: the program on N ranks.
ranks() {
  local n="$1"; shift
  "$mpiexec" --oversubscribe --allow-run-as-root -np "$n" "$program" "$@"
}
