#!/usr/bin/env bash
# fuzz.sh - builds the libFuzzer targets (clang, ASan, UBSan) and runs each from its corpus for a
# bounded time. Exits non-zero when a target found a crash, a leak, a hang or a failed property.
#
#   FUZZ_SECONDS   seconds per target (default 60)
#   FUZZ_TARGETS   targets to run (default all)
#   BUILD          build folder (default build-fuzz)
#   FUZZ_OUT       where crash inputs and logs are kept (default $BUILD/fuzz-out)
# New corpus entries go to a temporary folder that is removed at the end; the corpora in
# fuzz/corpus are only read. Needs clang and libclang-rt (scripts/setup-debian.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${FUZZ_SECONDS:-60}
BUILD=${BUILD:-build-fuzz}
OUT=${FUZZ_OUT:-$BUILD/fuzz-out}
read -r -a TARGETS <<<"${FUZZ_TARGETS:-base64_decode pack_decode smtp_reply pop3_reply url_split config_load config_roundtrip}"

probe_dir=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$probe_dir" "$work"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
    >"$probe_dir/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe_dir/probe.cpp" -o "$probe_dir/probe" \
    2>"$probe_dir/err"; then
    cat "$probe_dir/err" >&2
    echo "fuzz.sh: clang++ cannot link a libFuzzer target (packages clang, libclang-rt-14-dev)" >&2
    exit 2
fi

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S . -B "$BUILD" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPELLIMOR_SANITIZER=address \
    -DPELLIMOR_FUZZ=ON -DPELLIMOR_TESTS=OFF -DPELLIMOR_WERROR=ON >/dev/null
cmake --build "$BUILD" --target fuzz_targets

for t in "${TARGETS[@]}"; do
    [ -x "$BUILD/fuzz/${t}_fuzz" ] || { echo "fuzz.sh: no target $t" >&2; exit 2; }
done

mkdir -p "$OUT"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for t in "${TARGETS[@]}"; do
    mkdir -p "$work/$t"
    log="$OUT/$t.log"
    echo "== $t: ${SECONDS_EACH} s"
    dict=()
    [ -f "fuzz/dict/$t.dict" ] && dict=(-dict="fuzz/dict/$t.dict")
    rc=0
    "$BUILD/fuzz/${t}_fuzz" "${dict[@]}" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$OUT/$t-" "$work/$t" "fuzz/corpus/$t" \
        </dev/null >"$log" 2>&1 || rc=$?
    grep -E '^#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::new_units_added' "$log" || true
    if [ "$rc" -ne 0 ]; then
        echo "== $t FAILED (exit $rc); log $log" >&2
        grep -E 'ERROR|SUMMARY|property failed|finding|Test unit written' "$log" >&2 || tail -n 40 "$log" >&2
        failed+=("$t")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz.sh: findings in: ${failed[*]} (inputs and logs in $OUT)" >&2
    exit 1
fi
echo "fuzz.sh: no findings"
