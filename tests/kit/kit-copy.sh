# Sourced by the kit's tests: copy_kit KIT copies the built kit to a fresh
# folder outside the repository and sets kit_copy to it; the folder goes when
# the test ends. run_in_copy runs a command there with nothing of the
# repository's environment: a plain PATH, a HOME of its own, no MAKEFLAGS.

repository=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kit-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
case $work/ in
  "$repository"/*) echo "FAIL: the temporary folder $work lies inside the repository"; exit 1 ;;
esac

copy_kit() {
  [ -f "$1/kit.mk" ] || { echo "FAIL: no kit at $1 (make kit builds it)"; exit 1; }
  kit_copy=$work/kit
  cp -r "$1" "$kit_copy"
}

run_in_copy() {
  env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$work" LC_ALL=C.UTF-8 "$@"
}
