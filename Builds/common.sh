# Sourced by the project's scripts for the lines they share: where the
# repository is, how they fail, whether warnings fail the build, how many
# jobs a build runs, and the identity of a configured build.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# One line on stderr, named after the script (after its folder for a
# stage.sh), and the script ends.
script_label=$(basename "$0" .sh)
[ "$script_label" = stage ] && script_label=$(basename "$(cd "$(dirname "$0")" && pwd)")
fail() { echo "$script_label: $*" >&2; exit 1; }

# In CI (CI set in the environment) a warning in our own code fails the build.
werror=OFF
[ -n "${CI:-}" ] && werror=ON

jobs=${TAMSEL_JOBS:-$(nproc)}
export TAMSEL_JOBS=$jobs

# Configures the build of a preset of CMakePresets.json; more cmake options
# may follow.
configure_preset() {
    cmake -S "$root" --preset "$1" -DTAMSEL_WARNINGS_AS_ERRORS="$werror" "${@:2}"
}

# Builds a build preset; more cmake --build options (--target) may follow.
build_preset() {
    (cd "$root" && cmake --build --preset "$1" -j"$jobs" "${@:2}")
}

# The identity CMake wrote into a configured build folder (TAMSEL_* values).
load_identity() {
    [ -f "$1/identity.sh" ] || fail "$1 is not a configured build (no identity.sh)"
    # shellcheck source=/dev/null
    source "$1/identity.sh"
}

# A cross-build script's preset from its one option: NAME, or NAME-tests
# with --tests.
cross_preset() {
    case "${2:-}" in
        "") echo "$1" ;;
        --tests) echo "$1-tests" ;;
        *) echo "usage: $0 [--tests]" >&2; return 2 ;;
    esac
}
