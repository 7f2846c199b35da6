#!/usr/bin/env bash
# Builds the tests of the code that parses bytes from files and the network (frames, records,
# label packets, datagrams, solution files, text codecs) with ASan/UBSan into build-asan/ and runs
# them. Part of CI; extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SUITE_ASAN_DIR:-build-asan}
tests=(tst_gbk tst_frame tst_records tst_writers tst_plutext tst_pluprotocol tst_labelconvert
       tst_labelfile tst_importsolution tst_convert tst_sim tst_profileini tst_sheetreader
       tst_receivedcorpus
       # the firmware and remote-control windows closed while their workers run
       tst_frmburnway tst_frmfarpanel)
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_WERROR=ON \
    -DSUITE_SANITIZE=address,undefined -DSUITE_BENCH=OFF >/dev/null
fi
all_targets=$(ninja -C "$build" -t targets all)
present=()
for t in "${tests[@]}"; do
  if grep -q "^$t: phony" <<<"$all_targets"; then present+=("$t"); fi
done
cmake --build "$build" -j "${SUITE_JOBS:-$(nproc)}" --target "${present[@]}"
regex=$(IFS='|'; echo "^(${present[*]})\$")
cd "$build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --output-on-failure -j "$(nproc)" -R "$regex" "$@"
