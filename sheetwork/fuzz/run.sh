#!/bin/sh
# Builds the xls reader's libFuzzer target with clang (AddressSanitizer and UBSan) and runs it.
#
#   sheetwork/fuzz/run.sh [seconds] [jobs]
#
# The corpus grows in $FUZZ_DIR/corpus (default build-fuzz/ beside the repository's sheetwork/),
# seeded from the xls fixtures and the regression inputs. A crashing input lands in
# $FUZZ_DIR/crashes; copy it into sheetwork/fuzz/regressions/ so the normal tests replay it.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
src=$(dirname "$here")
seconds=${1:-600}
jobs=${2:-1}
out=${FUZZ_DIR:-$(dirname "$src")/build-fuzz}
mkdir -p "$out/corpus" "$out/crashes"

flags="-g -O1 -std=c++20 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined"
gsf=$(pkg-config --cflags --libs libgsf-1)
# shellcheck disable=SC2086
clang++ $flags -I"$src/xls/include" -I"$src/fuzz" \
  "$src"/xls/src/biff.cpp "$src"/xls/src/book.cpp "$src"/xls/src/book_read.cpp \
  "$src"/xls/src/book_write.cpp "$src"/xls/src/container.cpp "$src"/xls/src/new_book.cpp \
  "$src"/xls/src/shift.cpp "$src"/xls/src/string_table.cpp "$src"/xls/src/text_codec.cpp \
  "$src"/fuzz/xls_input.cpp "$src"/fuzz/xls_reader_fuzzer.cpp \
  $gsf -o "$out/xls_reader_fuzzer"

# Seeds: the real-world fixtures small enough to mutate quickly, and the regression inputs.
for f in "$src"/xls/tests/fixtures/*/*.xls "$src"/fuzz/regressions/*; do
  [ -f "$f" ] && [ "$(wc -c < "$f")" -le 131072 ] && cp -n "$f" "$out/corpus/" 2>/dev/null || true
done

cd "$out"
exec ./xls_reader_fuzzer corpus -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" \
  -timeout=10 -rss_limit_mb=2048 -max_len=131072 -artifact_prefix=crashes/ \
  -print_final_stats=1
