# The audit trail's cost: the record store against a build of the same sources that writes no
# audit rows (libRecstoreNoTrail.so, kept out of the program folder and loaded by its path).
get_target_property(recstore_sources Recstore SOURCES)
get_target_property(recstore_dir Recstore SOURCE_DIR)
list(TRANSFORM recstore_sources PREPEND "${recstore_dir}/")
add_library(RecstoreNoTrail SHARED ${recstore_sources})
set_target_properties(RecstoreNoTrail PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench-libs
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(RecstoreNoTrail PRIVATE
  $<TARGET_PROPERTY:Recstore,INCLUDE_DIRECTORIES>)
target_link_libraries(RecstoreNoTrail PRIVATE $<TARGET_PROPERTY:Recstore,LINK_LIBRARIES>)
target_compile_definitions(RecstoreNoTrail PRIVATE VORLIX_AUDIT_BENCH_BASELINE)

vorlix_add_bench(audit_bench SOURCES audit_bench.cpp LIBS PkgConfig::SQLCIPHER)
add_dependencies(audit_bench RecstoreNoTrail)
target_compile_definitions(audit_bench PRIVATE
  RECSTORE_NO_TRAIL="$<TARGET_FILE:RecstoreNoTrail>")

# One whole import in a process and scratch program folder of its own, with either record store.
add_executable(audit_import audit_import.cpp)
target_link_libraries(audit_import PRIVATE vorlix_scratch)
target_include_directories(audit_import PRIVATE ${PROJECT_SOURCE_DIR}/sheetwork/include)
target_compile_definitions(audit_import PRIVATE RECSTORE_NO_TRAIL="$<TARGET_FILE:RecstoreNoTrail>")
add_dependencies(audit_import RecstoreNoTrail vorlix_dist)
add_dependencies(audit_bench audit_import)
target_include_directories(audit_bench PRIVATE ${PROJECT_SOURCE_DIR}/sheetwork/include)
target_compile_definitions(audit_bench PRIVATE AUDIT_IMPORT="$<TARGET_FILE:audit_import>")
