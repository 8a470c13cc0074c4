# Sourced by the benchmark scripts: the three programs of a build folder, checked to be there.
# release_programs BUILD SCRIPT [EXTRA...]: sets host, tool and serverexe from BUILD; SCRIPT names the
# caller in the message when one of them (or an EXTRA program) is missing.
release_programs() {
  local build=$1 script=$2 exe
  shift 2
  host="$build/app/holdfasts"
  tool="$build/tools/content/holdfasts-content"
  serverexe="$build/tools/server/holdfasts-server"
  for exe in "$host" "$tool" "$serverexe" "$@"; do
    [[ -x "$exe" ]] || { echo "$script: $exe is missing (build the release preset)" >&2; exit 1; }
  done
}
