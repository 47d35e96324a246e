# Sourced by the CI scripts, packaging/make-all.sh and bench/run.sh
# (.ci/selftest checks its functions):
#   require PACKAGE...
# installs, as root, those of the Debian PACKAGEs that are missing, first
# adding the architecture of any named as NAME:ARCH; otherwise it says
# which are missing and leaves the rest to the caller, whose step needing
# them then fails or skips with its reason. Recommended packages are left
# out: once a job has added a foreign architecture, apt may take one that
# the host lacks from it (wine64's wine32 from armhf, an ARM program in
# wine's place), so each job names everything it uses.
require() {
  local missing=() package arch
  for package in "$@"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  if [[ $(id -u) -ne 0 ]]; then
    echo "== not root: cannot install what is missing: ${missing[*]}" >&2
    return 0
  fi
  for package in "${missing[@]}"; do
    [[ $package == *:* ]] || continue
    arch=${package##*:}
    if [[ $arch != "$(dpkg --print-architecture)" ]] &&
       ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      dpkg --add-architecture "$arch"
    fi
  done
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
}

# unavailable REASON: a tool that a check needs does not run here. In CI
# (CI set, as .ci/run sets it) that fails the check, so that a green run
# means every check ran; elsewhere the check is skipped with REASON and
# the caller goes on past it.
unavailable() {
  if [[ -n ${CI:-} ]]; then
    echo "FAIL: $1; in CI every check must run" >&2
    exit 1
  fi
  echo "== skipped: $1"
}

# within_size_limit FILE LIMIT: FILE holds at most LIMIT bytes; says how
# many it holds, and fails when they are more.
within_size_limit() {
  local size
  size=$(stat -c %s "$1")
  echo "$(basename "$1"): $size bytes (at most $2)"
  if ((size > $2)); then
    echo "FAIL: $1 has grown past $2 bytes" >&2
    return 1
  fi
}

# needs_no_cxx_runtime BINARY: BINARY loads neither the C++ run-time
# library nor the unwinder's, which the program is built to do without;
# one that readelf cannot read fails too.
needs_no_cxx_runtime() {
  local dynamic needed
  if ! dynamic=$(readelf -dW "$1"); then
    echo "FAIL: readelf cannot read $1" >&2
    return 1
  fi
  needed=$(grep NEEDED <<<"$dynamic") || true
  if grep -Eq 'lib(stdc\+\+|gcc_s)\.so' <<<"$needed"; then
    echo "FAIL: $1 needs a C++ run-time library:" >&2
    echo "$needed" >&2
    return 1
  fi
}

# has_tests BUILD NAME...: CTest in BUILD knows a test of each NAME, so
# that a job that names a test runs it.
has_tests() {
  local build=$1 name listed
  shift
  listed=$(ctest --test-dir "$build" -N)
  for name in "$@"; do
    if ! grep -Eq "Test +#[0-9]+: $name\$" <<<"$listed"; then
      echo "FAIL: $build has no test $name" >&2
      return 1
    fi
  done
}

# same_bytes FIRST SECOND NAME...: each NAME is a file in both directories
# FIRST and SECOND, with the same bytes in both.
same_bytes() {
  local first=$1 second=$2 name
  shift 2
  for name in "$@"; do
    if [[ ! -f $first/$name || ! -f $second/$name ]]; then
      echo "FAIL: $name is not in both $first and $second" >&2
      return 1
    fi
    if ! cmp "$first/$name" "$second/$name"; then
      echo "FAIL: $name differs between $first and $second" >&2
      return 1
    fi
  done
}

# dos_floppies: checks the boot floppies of the DOSes in qemu before a job
# builds anything. FreeDOS's must be there (BREVLIX_FREEDOS_FLOPPY, or
# ../shared/freedos beside the project); MS-DOS runs only where
# BREVLIX_MSDOS_FLOPPY names its floppy, and one named must be there.
dos_floppies() {
  local freedos=${BREVLIX_FREEDOS_FLOPPY:-../shared/freedos/freedos-boot-1440k.img}
  if [[ ! -f $freedos ]]; then
    unavailable "the FreeDOS floppy is not there: $freedos"
  fi
  if [[ -n ${BREVLIX_MSDOS_FLOPPY:-} && ! -f $BREVLIX_MSDOS_FLOPPY ]]; then
    echo "FAIL: BREVLIX_MSDOS_FLOPPY names no file: $BREVLIX_MSDOS_FLOPPY" >&2
    exit 1
  fi
}
