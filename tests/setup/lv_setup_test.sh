#!/usr/bin/env bash
# Tests of ./lv's set-up decisions against a fake machine: which action the
# i386 step takes with no emulator, an old one and a working one, that a
# failing step names itself, shows its command's output and ends non-zero,
# and what the demo folder gets.
# Runs on the build host (no Wine); prints "N passed, N failed".
# The fake machines live in subshells, whose overrides look unreachable.
# shellcheck disable=SC2030,SC2031,SC2317
set -uo pipefail

LV=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/lv
WORK=$(mktemp -d "${TMPDIR:-/tmp}/lv-setup-test.XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$WORK"' EXIT
passed=0 failed=0

# fake_machine DIR QEMU_VERSION NEW_QEMU_VERSION: a kernel without i386
# support, an apt-get that records its calls and "installs" qemu with
# NEW_QEMU_VERSION, and QEMU_VERSION installed at the start (0: none).
fake_machine() {
  local dir=$1 have=$2 new=$3
  mkdir -p "$dir/bin" "$dir/binfmt" "$dir/sources"
  : >"$dir/binfmt/register"
  echo 'VERSION_CODENAME=bookworm' >"$dir/os-release"
  # i386 programs run once qemu is registered for them.
  cat >"$dir/probe" <<PROBE
#!/bin/sh
grep -q 'qemu-i386-static' "$dir/binfmt/register"
PROBE
  cat >"$dir/make-qemu" <<MAKE
#!/bin/sh
cat >"$dir/bin/qemu-i386-static" <<QEMU
#!/bin/sh
echo "qemu-i386 version \$1.2.0 (Debian)"
QEMU
chmod +x "$dir/bin/qemu-i386-static"
MAKE
  chmod +x "$dir/probe" "$dir/make-qemu"
  [ "$have" != 0 ] && "$dir/make-qemu" "$have"
  cat >"$dir/bin/apt-get" <<APT
#!/bin/sh
echo "apt-get \$*" >>"$dir/apt.log"
case "\$*" in *"install"*"qemu-user-static"*) "$dir/make-qemu" $new ;; esac
exit 0
APT
  chmod +x "$dir/bin/apt-get"
}

# run_i386_step DIR: the i386 step of ./lv on that machine; its standard
# error goes to DIR/err, its exit code to DIR/rc.
run_i386_step() {
  local dir=$1
  (
    export PATH="$dir/bin:$PATH" LV_QEMU="$dir/bin/qemu-i386-static" LV_I386_PROBE="$dir/probe" LV_BINFMT_DIR="$dir/binfmt" \
           LV_OS_RELEASE="$dir/os-release" LV_APT_SOURCES_DIR="$dir/sources"
    # shellcheck source=/dev/null
    source "$LV"
    as_root() { "$@"; }
    setup_i386_exec
  ) 2>"$dir/err"
  echo $? >"$dir/rc"
}

check() {
  local name=$1; shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $name" >&2; fi
}
contains() { grep -qF -- "$2" "$1"; }
lacks() { ! grep -qF -- "$2" "$1" 2>/dev/null; }
rc_is() { [ "$(cat "$1/rc")" = "$2" ]; }

# A kernel that runs i386 programs: nothing is installed or registered.
d=$WORK/native; fake_machine "$d" 0 9
printf '#!/bin/sh\nexit 0\n' >"$d/probe"
run_i386_step "$d"
check "native: succeeds" rc_is "$d" 0
check "native: apt untouched" test ! -e "$d/apt.log"
check "native: no emulation message" lacks "$d/err" "qemu"

# No emulator: it is installed from the backports and registered.
d=$WORK/none; fake_machine "$d" 0 9
run_i386_step "$d"
check "no qemu: succeeds" rc_is "$d" 0
check "no qemu: says so" contains "$d/err" "this kernel does not run i386 programs"
check "no qemu: installs" contains "$d/err" "installing qemu-user-static"
check "no qemu: from backports" contains "$d/apt.log" "install -y -t bookworm-backports qemu-user-static"
check "no qemu: backports source written" test -f "$d/sources/lv-backports.sources"
check "no qemu: registered" contains "$d/binfmt/register" ":qemu-i386:M::"

# An emulator older than Wine needs: upgraded.
d=$WORK/old; fake_machine "$d" 7 9
run_i386_step "$d"
check "old qemu: succeeds" rc_is "$d" 0
check "old qemu: says it is too old" contains "$d/err" "qemu 7 is too old for Wine"
check "old qemu: installs" contains "$d/apt.log" "qemu-user-static"

# A working emulator: registered, not installed again.
d=$WORK/working; fake_machine "$d" 9 9
run_i386_step "$d"
check "working qemu: succeeds" rc_is "$d" 0
check "working qemu: no install" lacks "$d/apt.log" "install"
check "working qemu: registered" contains "$d/binfmt/register" "qemu-i386-static:F"

# The install leaves an old emulator: the step fails and says why.
d=$WORK/stuck; fake_machine "$d" 7 7
run_i386_step "$d"
check "stuck qemu: fails" rc_is "$d" 1
check "stuck qemu: names the step" contains "$d/err" 'step "i386 programs: installing qemu-user-static" failed'
check "stuck qemu: says why" contains "$d/err" "Wine needs qemu 8 or later"

# A package that does not exist: the package step fails, names itself and
# shows apt's own error.
d=$WORK/badpkg; mkdir -p "$d/bin"
cat >"$d/bin/apt-get" <<'APT'
#!/bin/sh
case "$*" in *install*) echo "E: Unable to locate package lv-no-such-package" >&2; exit 100 ;; esac
exit 0
APT
printf '#!/bin/sh\nexit 1\n' >"$d/bin/dpkg-query"
printf '#!/bin/sh\necho i386\n' >"$d/bin/dpkg"
chmod +x "$d/bin/"*
(
  export PATH="$d/bin:$PATH" LV_EXTRA_PACKAGES=lv-no-such-package
  # shellcheck source=/dev/null
  source "$LV"
  as_root() { "$@"; }
  enable_deb_src() { return 1; }
  setup_packages
) 2>"$d/err"
echo $? >"$d/rc"
check "bad package: fails" test "$(cat "$d/rc")" != 0
check "bad package: names the step" contains "$d/err" 'step "Debian packages: apt-get install" failed'
check "bad package: shows apt's error" contains "$d/err" "E: Unable to locate package lv-no-such-package"

# LV_TARGETS: only the test programs it built run, the others are named out.
d=$WORK/targets; mkdir -p "$d/bin"
printf '#!/bin/sh\nprintf "Test project /b\\n  Test  #1: a_tests\\n  Test #12: b_tests\\n  Test  #3: include_rooms\\n  Test  #4: c_tests\\n"\n' \
  >"$d/bin/ctest"
chmod +x "$d/bin/ctest"
(
  export PATH="$d/bin:$PATH" LV_TARGETS="a_tests c_tests"
  # shellcheck source=/dev/null
  source "$LV"
  ONLY_BUILT=()
  built_tests_only
  echo "${ONLY_BUILT[*]}" >"$d/args"
  LV_TARGETS=""
  ONLY_BUILT=()
  built_tests_only
  echo "none: ${ONLY_BUILT[*]}" >>"$d/args"
) 2>"$d/err"
check "targets: the others left out" contains "$d/args" '-E ^(b_tests|include_rooms)$'
check "targets: without them all run" contains "$d/args" 'none: '
check "targets: says so" contains "$d/err" "only the test programs built run (LV_TARGETS): a_tests c_tests"

# LV_SKIP: a value cached by an earlier run is replaced by this run's (none:
# every area), and what is left out is named.
d=$WORK/skip; mkdir -p "$d/bin" "$d/build"
printf '#!/bin/sh\necho "cmake $*" >>"%s/cmake.log"\n' "$d" >"$d/bin/cmake"
chmod +x "$d/bin/cmake"
echo 'LV_SKIP:STRING=sheet' >"$d/build/CMakeCache.txt"
(
  export PATH="$d/bin:$PATH" LV_BUILD="$d/build"
  unset LV_SKIP
  # shellcheck source=/dev/null
  source "$LV"
  apply_skip
  echo 'LV_SKIP:STRING=tests/office' >"$d/build/CMakeCache.txt"
  LV_SKIP=tests/office apply_skip
) 2>"$d/err"
check "skip: the cached value is dropped" contains "$d/cmake.log" "-DLV_SKIP="
check "skip: the same value configures nothing" test "$(wc -l <"$d/cmake.log")" = 1
check "skip: names what is left out" contains "$d/err" "left out of this run (LV_SKIP): tests/office"

# The demo folder: the program, its DLLs and the programs it starts beside
# it, but not the XML export's stand-in nor the build's own tools.
d=$WORK/demo; mkdir -p "$d/build/bin/docs" "$d/cache"
for file in lvmain.exe lvlocale.dll lvsafe8r.exe lvlogview.exe LVCALC32.EXE LVPRINT.EXE LEGALREF.EXE bdesetup.exe \
  LVXMLRUN.EXE ddesheet.exe core_tests.exe; do
  : >"$d/build/bin/$file"
done
(
  export LV_BUILD="$d/build" LV_CACHE="$d/cache"
  # shellcheck source=/dev/null
  source "$LV"
  demo_folder >/dev/null
) 2>"$d/err"
for file in lvmain.exe lvlocale.dll lvsafe8r.exe lvlogview.exe LVCALC32.EXE LVPRINT.EXE LEGALREF.EXE bdesetup.exe docs; do
  check "demo: $file" test -e "$d/cache/demo/$file"
done
for file in LVXMLRUN.EXE ddesheet.exe core_tests.exe; do
  check "demo: not $file" test ! -e "$d/cache/demo/$file"
done

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
