#!/usr/bin/env bash
# Builds every libFuzzer target with clang under ASan/UBSan into build-fuzz/ and runs each for a
# while (default 30 s; first argument changes it). Findings land in build-fuzz/findings/<target>/.
#   scripts/fuzz.sh [seconds] [target ...]
#   SUITE_JOBS limits parallel build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
need=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=(); [ "$(id -u)" = 0 ] || sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
build=build-fuzz
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSUITE_FUZZ=ON -DSUITE_SANITIZE=address,undefined -DSUITE_BENCH=OFF >/dev/null
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(ninja -C "$build" -t targets all | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): phony$/\1/p' | sort -u)
fi
cmake --build "$build" -j "${SUITE_JOBS:-$(nproc)}" --target "${targets[@]}"
status=0
for t in "${targets[@]}"; do
  mkdir -p "$build/findings/$t" "$build/corpus/$t"
  echo "== $t (${seconds}s)"
  if ! UBSAN_OPTIONS=halt_on_error=1 "$build/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$build/findings/$t/" "$build/corpus/$t" 2>"$build/findings/$t.log"; then
    echo "   FAILED: see $build/findings/$t.log"; status=1
  else
    grep -E "stat::number_of_executed_units" "$build/findings/$t.log" || true
  fi
done
exit $status
