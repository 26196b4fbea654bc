#!/bin/sh
# gate.sh — the steps of make test and make check: each build configured,
# built and tested once, in its own directory.
#   sh tests/gate.sh STEP             one step; its output in build-logs/GROUP.log
#   sh tests/gate.sh summary STEP...  each step's result, CTest's closing lines
#                                     and each failed test's failure lines;
#                                     fails when a step failed or did not run
# Steps: normal-build normal-test sanitizer-build sanitizer-test fuzz
# web-build web-test deb dist (a group is a step's name before the dash).
# The Makefile runs them side by side under one jobserver (make -jJOBS):
# the builds' compiles together take JOBS jobs. A step whose tool is missing
# says so, names the Debian package that brings it, and is skipped.
set -u
cd "$(dirname "$0")/.."
source_dir=$(pwd)
logs=$source_dir/build-logs
mkdir -p "$logs"

step=${1-}
[ -n "$step" ] || { echo "usage: sh tests/gate.sh STEP | summary STEP..." >&2; exit 2; }
shift

# ---- The summary ---------------------------------------------------------------------
if [ "$step" = summary ]; then
  failed=0
  echo
  echo "==================== each step ===================="
  for name in "$@"; do
    if [ ! -e "$logs/$name.status" ]; then
      echo "$name: not run (a step it needs failed)"
      failed=1
      continue
    fi
    read -r result <"$logs/$name.status"
    echo "$name: $result"
    case $result in passed*|skipped*) ;; *) failed=1 ;; esac
    # CTest's own closing lines, as it printed them.
    if [ -s "$logs/$name.ctest" ]; then
      sed -n '/^[0-9]*% tests passed/,$p' "$logs/$name.ctest" | sed '/^Label Time Summary:/,/^$/d' | sed 's/^/    /'
    fi
    # Each failed test's own failure lines.
    [ -s "$logs/$name.failures" ] && sed 's/^/    /' "$logs/$name.failures"
  done
  if [ $failed -eq 0 ]; then
    echo "every step passed or was skipped"
  else
    echo "FAILED: a step failed or did not run (logs in build-logs/)"
  fi
  exit $failed
fi

# ---- One step ------------------------------------------------------------------------
group=${step%%-*}
log=$logs/$group.log
status=$logs/$step.status
ctest_out=$logs/$step.ctest
failures=$logs/$step.failures
rm -f "$status" "$ctest_out" "$failures"
start=$(date +%s)
# Under make's jobserver a build takes its jobs from it: CMake must not
# ask for a number of its own.
case ${MAKEFLAGS-} in *jobserver*) unset CMAKE_BUILD_PARALLEL_LEVEL ;; esac

finish() {  # RESULT
  echo "$1 ($(( $(date +%s) - start )) s)" >"$status"
  echo "== $step: $(cat "$status")"
}
skip() {  # REASON
  echo "SKIP: $1" >>"$log"
  finish "skipped: $1"
  exit 0
}
need() {  # TOOL PACKAGE
  command -v "$1" >/dev/null 2>&1 || skip "$1 is missing (Debian package $2)"
}
after() {  # STEP: skip unless that step passed
  grep -q '^passed' "$logs/$1.status" 2>/dev/null || skip "$1 did not pass"
}
# Builds yield to the tests running beside them: a test that watches the
# game keep its pace must not wait behind a compiler.
BUILD_NICE="nice -n 10"
run() {  # COMMAND...: logged; fails the step when it fails
  echo "+ $*" >>"$log"
  "$@" >>"$log" 2>&1 && return 0
  finish "FAILED: $*; see build-logs/$group.log"
  tail -30 "$log" | sed "s/^/$group: /"
  exit 1
}
# A test run mostly waits (windows, children, the browser): while it runs,
# its make slot goes back to the builds as a token in make's jobserver, and
# is taken again at its end, so JOBS bounds the compiles alone.
lend_slot() {
  set -- $(echo "${MAKEFLAGS-}" | sed -n 's/.*--jobserver-auth=\([0-9][0-9]*\),\([0-9][0-9]*\).*/\1 \2/p')
  [ $# = 2 ] && printf + >&"$2" 2>/dev/null && lent=$1
}
take_slot_back() {
  [ -n "${lent-}" ] || return 0
  # Make keeps its end of the pipe non-blocking: while every token is in
  # use, a read finds none. Try until one comes, or the slot stays lent.
  until [ "$(dd bs=1 count=1 <&"$lent" 2>/dev/null | wc -c)" -eq 1 ]; do
    sleep 0.2
  done
  lent=
}
tests() {  # CTEST ARGUMENTS...: CTest's output kept for the summary
  echo "+ ctest $*" >>"$log"
  lend_slot
  ${TEST_NICE-} ctest "$@" >"$ctest_out" 2>&1
  code=$?
  cat "$ctest_out" >>"$log"
  line=$(grep -E '^[0-9]+% tests passed' "$ctest_out" | tail -1)
  # CTest lists the tests that did not run, each "(Skipped)" or "(Failed)".
  skipped=$(grep -c -E '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$ctest_out")
  [ "$skipped" -gt 0 ] && line="$line, $skipped skipped"
  if [ $code -eq 0 ]; then
    finish "passed: ${line:-no tests}"
  else
    finish "FAILED: ${line:-ctest did not finish}; see build-logs/$group.log"
    awk -f tests/failed_lines.awk "$ctest_out" >"$failures"
    sed -n '/^The following tests FAILED:/,$p' "$ctest_out" | cat - "$failures" | sed "s/^/$group: /"
  fi
  # The step's time is the tests': a build beside it may hold every token
  # a while yet.
  take_slot_back
  [ $code -eq 0 ] || exit 1
}

case $step in
  normal-build | sanitizer-build)
    : >"$log"
    run cmake --preset "$group"
    run $BUILD_NICE cmake --build --preset "$group"
    finish passed ;;
  normal-test)
    # The minute-long waits run here, in one build only.
    PIMBLY_LONG_WAITS=1 tests --preset normal ;;
  sanitizer-test)
    tests --preset sanitizer ;;
  fuzz)
    : >"$log"
    need clang++ clang
    [ -e "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ] ||
      [ -n "$(clang++ -print-runtime-dir 2>/dev/null | xargs -r -I{} find {} -name 'libclang_rt.fuzzer*.a' 2>/dev/null)" ] ||
      skip "clang's libFuzzer is missing (Debian package libclang-rt-14-dev)"
    run cmake --preset fuzz
    run $BUILD_NICE cmake --build --preset fuzz
    # The fuzzers take whole cores: they too yield to the tests beside them.
    TEST_NICE=$BUILD_NICE tests --preset fuzz ;;
  web-build)
    : >"$log"
    need emcc emscripten
    need node nodejs
    run cmake --preset web
    run $BUILD_NICE cmake --build --preset web
    finish passed ;;
  web-test)
    after web-build
    after normal-build
    tests --preset web ;;
  deb)
    : >"$log"
    after normal-build
    need dpkg-buildflags dpkg-dev
    need dpkg-deb dpkg
    need dpkg-shlibdeps dpkg-dev
    need lintian lintian
    need hardening-check devscripts
    run $BUILD_NICE sh tests/package/package_deb.sh "$source_dir" "$source_dir/build/pimbly" "$source_dir/build-deb"
    finish passed ;;
  dist)
    : >"$log"
    need git git
    git rev-parse --is-inside-work-tree >/dev/null 2>&1 || skip "$source_dir is not a git checkout"
    rm -f "$source_dir/build-dist/ctest.log"
    echo "+ sh tests/package/package_dist.sh" >>"$log"
    sh tests/package/package_dist.sh "$source_dir" "$source_dir/build-dist" >>"$log" 2>&1
    code=$?
    # The unpacked tarball's own plain ctest, run by package_dist.sh.
    cp "$source_dir/build-dist/ctest.log" "$ctest_out" 2>/dev/null
    line=$(grep -E '^[0-9]+% tests passed' "$ctest_out" 2>/dev/null | tail -1)
    if [ $code -eq 0 ] && grep -q '^unpacked: this tarball passed its last check' "$log"; then
      finish "passed at its last check, the same tarball: $line"
    elif [ $code -eq 0 ]; then
      finish "passed: $line"
    else
      finish "FAILED${line:+ ($line)}; see build-logs/dist.log"
      [ -s "$ctest_out" ] && awk -f tests/failed_lines.awk "$ctest_out" >"$failures"
      grep '^FAIL' "$log" | cat - "$failures" 2>/dev/null | sed 's/^/dist: /'
      exit 1
    fi ;;
  *)
    echo "gate.sh: no step $step" >&2
    exit 2 ;;
esac
