#!/usr/bin/env bash
# Tests of ./lv's set-up decisions against a fake machine: which action the
# i386 step takes with no emulator, an old one and a working one, that a
# failing step names itself, shows its command's output and ends non-zero,
# which entries the test and bench verbs run, and what the demo folder gets.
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

# The verbs' ctest calls, tried on a ctest tree of their own with the
# real ctest: every entry records its name (and LV_SOAK) when it runs.
# fake_ctest_tree DIR: a test program, a benchmark and its tiny run, and an
# office entry that fails at its first run only.
fake_ctest_tree() {
  local dir=$1
  mkdir -p "$dir/build/bin"
  cat >"$dir/entry" <<ENTRY
#!/bin/sh
echo "\$1 \${LV_SOAK:-0}" >>"$dir/ran"
[ "\$1" != sheet_tests ] && exit 0
[ -e "$dir/sheet_ran" ] && exit 0
: >"$dir/sheet_ran"
exit 1
ENTRY
  chmod +x "$dir/entry"
  cat >"$dir/build/CTestTestfile.cmake" <<TREE
add_test(core_tests "$dir/entry" "core_tests")
add_test(bde_bench "$dir/entry" "bde_bench")
set_tests_properties(bde_bench PROPERTIES LABELS "bench")
add_test(bde_bench_smoke "$dir/entry" "bde_bench_smoke")
set_tests_properties(bde_bench_smoke PROPERTIES LABELS "smoke")
add_test(sheet_tests "$dir/entry" "sheet_tests")
TREE
}
# run_verb DIR FUNCTION [args]: the verb's function on that tree, with the
# set-up, the build and the Wine slots left out; its exit code to DIR/rc.
run_verb() {
  local dir=$1; shift
  (
    export LV_BUILD="$dir/build" LV_JOBS=1
    unset LV_SOAK LV_TARGETS LEFT_OUT_LABELS
    # shellcheck source=/dev/null
    source "$LV"
    setup() { :; }; build() { :; }; check_scripts() { :; }; apply_skip() { :; }
    start_xvfb() { :; }; register_stand_ins() { :; }; register_engine() { :; }; prepare_test_slots() { :; }
    "$@"
  ) >"$dir/out" 2>&1
  echo $? >"$dir/rc"
}
ran_lines() { sort "$1/ran" | tr '\n' ','; }

# ./lv test: every entry but the full-size benchmarks, each once; a
# failure is the run's, even of an office entry that would pass again.
d=$WORK/verb_test; fake_ctest_tree "$d"
run_verb "$d" cmd_test
check "test verb: fails with its failing entry" test "$(cat "$d/rc")" != 0
check "test verb: runs the tests and the tiny benchmark runs once" \
  test "$(ran_lines "$d")" = "bde_bench_smoke 0,core_tests 0,sheet_tests 0,"

# ./lv bench: the benchmarks, then the tests at full length, neither the
# benchmarks nor their tiny runs again.
d=$WORK/verb_bench; fake_ctest_tree "$d"
: >"$d/sheet_ran"
run_verb "$d" cmd_bench
check "bench verb: succeeds" rc_is "$d" 0
check "bench verb: benchmarks once, then the tests at full length" \
  test "$(ran_lines "$d")" = "bde_bench 0,core_tests 1,sheet_tests 1,"
check "bench verb: the benchmark first" test "$(head -n 1 "$d/ran")" = "bde_bench 0"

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
