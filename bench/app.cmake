# Benchmarks of the program vorlix: filling and scrolling the record list with the answer of a
# 100,000-record search, and start-up to the painted main window against an empty Qt main window.
vorlix_add_bench(app_list_bench SOURCES app_list_bench.cpp LIBS vorlix_app PkgConfig::SQLCIPHER)

# The baseline of the start-up benchmark: an empty main window of the same size, shown and
# captured the same way as the program's.
add_executable(app_empty_window app_empty_window.cpp)
target_link_libraries(app_empty_window PRIVATE vorlix_app)

vorlix_add_bench(app_startup_bench SOURCES app_startup_bench.cpp)
add_dependencies(app_startup_bench vorlix app_empty_window)
target_compile_definitions(app_startup_bench PRIVATE
  APP_EMPTY_WINDOW="$<TARGET_FILE:app_empty_window>")
