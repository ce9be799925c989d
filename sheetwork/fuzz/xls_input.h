// One fuzz input for the xls reader: shared by the libFuzzer target and the regression test that
// replays the inputs the fuzzer once found.
#pragma once

#include <cstddef>
#include <cstdint>

namespace xls::fuzz {

// Loads the bytes as a workbook; when that succeeds, reads cells, inserts rows, saves and loads
// the result again, which must succeed; a workbook of Excel 95 or older is read and must refuse
// every write. Aborts on a broken invariant; returns normally otherwise.
void ExerciseReader(const uint8_t* data, size_t size);

// As ExerciseReader, with the bytes as the workbook stream of an otherwise empty compound file:
// every change the fuzzer makes then reaches the record parser rather than the container.
void ExerciseStream(const uint8_t* data, size_t size);

// The bytes both as a bare file (how BIFF2-BIFF4 files come) and as the workbook stream of a
// compound file (how BIFF5/BIFF7 streams come): for the reader of older versions.
void ExerciseLegacy(const uint8_t* data, size_t size);

}  // namespace xls::fuzz
