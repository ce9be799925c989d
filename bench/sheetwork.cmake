# Spreadsheet library benchmarks (included by bench/CMakeLists.txt).
vorlix_add_bench(sheetwork_bench
  SOURCES sheetwork_bench.cpp ${PROJECT_SOURCE_DIR}/sheetwork/src/workbook_reader.cpp
  LIBS xlsengine PkgConfig::MINIZIP PkgConfig::TINYXML2 PkgConfig::SQLCIPHER)
target_include_directories(sheetwork_bench PRIVATE
  ${PROJECT_SOURCE_DIR}/sheetwork/include
  ${PROJECT_SOURCE_DIR}/sheetwork/src
  ${PROJECT_SOURCE_DIR}/sheetwork/xls/src)
target_compile_definitions(sheetwork_bench PRIVATE VORLIX_BENCH_DIR="${CMAKE_CURRENT_SOURCE_DIR}")

# The peak-memory helper: one export or one read in a process of its own.
add_executable(sheetwork_peak sheetwork_peak.cpp ${PROJECT_SOURCE_DIR}/sheetwork/src/workbook_reader.cpp)
target_link_libraries(sheetwork_peak PRIVATE xlsengine vorlix_shared
  PkgConfig::MINIZIP PkgConfig::TINYXML2 ${CMAKE_DL_LIBS})
target_include_directories(sheetwork_peak PRIVATE
  ${PROJECT_SOURCE_DIR}/sheetwork/include
  ${PROJECT_SOURCE_DIR}/sheetwork/src
  ${PROJECT_SOURCE_DIR}/sheetwork/xls/src)
add_dependencies(sheetwork_bench sheetwork_peak)
target_compile_definitions(sheetwork_bench PRIVATE SHEETWORK_PEAK="$<TARGET_FILE:sheetwork_peak>")
