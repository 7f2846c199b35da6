#!/usr/bin/env bash
# Builds the tests of the code that parses bytes from files and the network (frames, records,
# label packets, datagrams, solution files, text codecs) with ASan/UBSan into build-asan/ and runs
# them. Part of CI; extra arguments go to ctest.
#   sanitize.sh [--build-only | --test-only] [ctest arguments]
# --build-only builds and stops (CI builds while the main tests run); --test-only runs what the
# build left.
# Only those tests and what they link are built, at -O1 (the level the sanitizers are made for)
# with line tables only (-g1: reports name file and line, a third less to compile and link than
# full debug information); no benchmarks, no programs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SUITE_ASAN_DIR:-build-asan}
step="all"
case ${1:-} in
--build-only) step="build"; shift ;;
--test-only) step="test"; shift ;;
esac
tests=(tst_gbk tst_frame tst_records tst_writers tst_plutext tst_pluprotocol tst_labelconvert
       tst_labelfile tst_importsolution tst_convert tst_sim tst_profileini tst_sheetreader
       tst_receivedcorpus
       # the firmware and remote-control windows closed while their workers run
       tst_frmburnway tst_frmfarpanel)
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_WERROR=ON \
    -DSUITE_SANITIZE=address,undefined -DSUITE_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
    ${SUITE_ASAN_CMAKE_ARGS:-} >/dev/null
fi
all_targets=$(ninja -C "$build" -t targets all)
present=()
for t in "${tests[@]}"; do
  if grep -q "^$t: phony" <<<"$all_targets"; then present+=("$t"); fi
done
if [ $step != test ]; then
  cmake --build "$build" -j "${SUITE_JOBS:-$(nproc)}" --target "${present[@]}"
fi
[ $step != build ] || exit 0
regex=$(IFS='|'; echo "^(${present[*]})\$")
cd "$build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --output-on-failure -j "$(nproc)" -R "$regex" "$@"
