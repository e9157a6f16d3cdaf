#!/usr/bin/env bash
# A bounded fuzzing run of every fuzz target: a clang build in build-fuzz/
# with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, each
# target for FUZZ_SECONDS (60 by default). For a longer run by hand:
#   FUZZ_SECONDS=3600 scripts/fuzz_smoke.sh
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"
jobs="$(nproc)"

if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz_smoke: clang++ not found" >&2
    exit 1
fi
# The libraries are instrumented for coverage too, so the fuzzer sees the
# validator's and the drawer's branches, not only the target's own.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWOLDRUN_FUZZ=ON \
    -DWOLDRUN_SANITIZE=ON -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null

targets=()
for src in fuzz/*_fuzz.cpp; do
    targets+=("$(basename "$src" .cpp)")
done
# The asset root too: the font target's seeds are the shipped fonts.
cmake --build build-fuzz -j "$jobs" --target "${targets[@]}" woldrun_assets

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export SDL_VIDEODRIVER=dummy
for target in "${targets[@]}"; do
    corpus="build-fuzz/corpus/$target"
    mkdir -p "$corpus"
    # A target's committed seeds (fuzz/corpus/<target>/) are read, never written.
    seeds=()
    [[ -d "fuzz/corpus/$target" ]] && seeds=("fuzz/corpus/$target")
    max_len=4096
    if [[ "$target" == font_load_fuzz ]]; then
        # Whole font files, the shipped ones as the seeds.
        max_len=1048576
        mkdir -p build-fuzz/seeds/font_load_fuzz
        cp build-fuzz/app/assets/*.ttf build-fuzz/seeds/font_load_fuzz/
        seeds+=(build-fuzz/seeds/font_load_fuzz)
    fi
    # Whole sprite documents: the packaged SVGs are a few kilobytes each.
    [[ "$target" == svg_check_fuzz ]] && max_len=16384
    # -timeout: any single input running for 10 s counts as a hang; a whole
    # shipped font baked at six sizes on two rasters takes 3 to 6 s under
    # this build's instrumentation on a loaded machine, so the font target's
    # bound is 60 s.
    timeout_s=10
    [[ "$target" == font_load_fuzz ]] && timeout_s=60
    echo "fuzz_smoke: $target for ${seconds}s"
    "build-fuzz/$target" -max_total_time="$seconds" -timeout="$timeout_s" -rss_limit_mb=4096 \
        -max_len="$max_len" -print_final_stats=1 "$corpus" "${seeds[@]}" 2>&1 | tail -n 25
done
