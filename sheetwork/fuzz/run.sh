#!/bin/sh
# Builds the xls reader's libFuzzer targets with clang (AddressSanitizer and UBSan) and runs one.
#
#   sheetwork/fuzz/run.sh [seconds] [file|stream]
#
# "file" feeds whole .xls files (container and records); "stream" feeds the workbook stream
# alone, wrapped into a compound file, so that every change reaches the record parser; "legacy"
# feeds Excel 2.x-95 record streams (seeded from the engine's generated BIFF2-BIFF7 workbooks),
# as bare files and wrapped.
# The corpus grows in $FUZZ_DIR/<target>-corpus (default: build-fuzz/ in the repository root),
# seeded from the xls fixtures and the regression inputs. A crashing input lands in
# $FUZZ_DIR/crashes; copy it into sheetwork/fuzz/regressions/ so the normal tests replay it.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
src=$(dirname "$here")
seconds=${1:-600}
target=${2:-stream}
out=${FUZZ_DIR:-$(dirname "$src")/build-fuzz}
corpus="$out/$target-corpus"
mkdir -p "$corpus" "$out/crashes"

flags="-g -O1 -std=c++20 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined"
gsf=$(pkg-config --cflags --libs libgsf-1)
# shellcheck disable=SC2086
clang++ $flags -I"$src/xls/include" -I"$src/xls/src" -I"$src/fuzz" \
  "$src"/xls/src/biff.cpp "$src"/xls/src/book.cpp "$src"/xls/src/book_read.cpp "$src"/xls/src/globals_parser.cpp \
  "$src"/xls/src/sheet_parser.cpp "$src"/xls/src/cell_records.cpp "$src"/xls/src/code_page.cpp \
  "$src"/xls/src/legacy_reader.cpp "$src"/xls/src/print_titles.cpp "$src"/xls/src/sheet_print.cpp \
  "$src"/xls/src/book_write.cpp "$src"/xls/src/container.cpp "$src"/xls/src/new_book.cpp \
  "$src"/xls/src/shift.cpp "$src"/xls/src/string_table.cpp "$src"/xls/src/text_codec.cpp \
  "$src"/fuzz/xls_input.cpp "$src/fuzz/xls_${target}_fuzzer.cpp" \
  $gsf -o "$out/xls_${target}_fuzzer"

if [ "$target" = legacy ]; then
  seeds="$out/legacy-seeds"
  mkdir -p "$seeds"
  /usr/bin/python3 "$src/xls/tests/old_biff.py" "$seeds"
  /usr/bin/python3 "$here/extract_streams.py" "$corpus" "$seeds"/*.xls \
    "$src"/xls/tests/fixtures/poi/testEXCEL_95.xls
  for f in "$seeds"/biff[234]*.xls "$src"/xls/tests/fixtures/xlrd/biff4*.xls; do
    cp -n "$f" "$corpus/legacy-$(basename "$f")" 2>/dev/null || true
  done
elif [ "$target" = stream ]; then
  /usr/bin/python3 "$here/extract_streams.py" "$corpus" "$src"/xls/tests/fixtures/*/*.xls
else
  for f in "$src"/xls/tests/fixtures/*/*.xls; do
    [ "$(wc -c < "$f")" -le 131072 ] && cp -n "$f" "$corpus/" 2>/dev/null || true
  done
fi
for f in "$here"/regressions/*; do
  case "$f" in *README.md) continue ;; esac
  [ -f "$f" ] && cp -n "$f" "$corpus/" 2>/dev/null || true
done

cd "$out"
exec "./xls_${target}_fuzzer" "$corpus" -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=2048 -max_len=131072 -artifact_prefix=crashes/ -print_final_stats=1
