# Build helpers shared by every deliverable.
#
# The build produces a complete program folder in ${VORLIX_DIST}: the program, bin/ with the
# shared objects, and the shipped data folders (db/, items/, templete/, inner/, log/).

set(VORLIX_DIST ${CMAKE_BINARY_DIR}/dist CACHE INTERNAL "runnable program folder")
file(MAKE_DIRECTORY ${VORLIX_DIST}/bin ${VORLIX_DIST}/db ${VORLIX_DIST}/items
     ${VORLIX_DIST}/templete ${VORLIX_DIST}/inner ${VORLIX_DIST}/log)

# Every dependency is found here, once, and is required: a missing one stops the configuration
# with its name. Each pkg-config module is the imported target PkgConfig::<NAME> everywhere.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
foreach(module
    "SQLCIPHER sqlcipher" "SPDLOG spdlog" "PCRE2 libpcre2-8" "ZLIB zlib" "MINIZIP minizip"
    "TINYXML2 tinyxml2" "GSF libgsf-1" "UDEV libudev" "LIBCRYPTO libcrypto")
  string(REPLACE " " ";" pair ${module})
  list(GET pair 0 prefix)
  list(GET pair 1 package)
  pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET GLOBAL ${package})
endforeach()
find_package(Qt6 REQUIRED COMPONENTS Widgets DBus Charts Svg PrintSupport Test)
if(VORLIX_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VORLIX_BENCH)
  find_package(benchmark REQUIRED)
endif()
# SQLCipher declares sqlite3_key() only for codec builds.
set_property(TARGET PkgConfig::SQLCIPHER APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS SQLITE_HAS_CODEC)

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(VORLIX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VORLIX_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Every target that belongs to the program folder adds itself here, so tests can depend on the
# whole folder being built.
add_custom_target(vorlix_dist)

# vorlix_add_library(<Name> SOURCES ... [LIBS ...] [INCLUDES ...])
# A deliverable shared object lib<Name>.so in the program folder's bin/. Only symbols marked
# VORLIX_EXPORT are visible.
function(vorlix_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${VORLIX_DIST}/bin
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PRIVATE vorlix_shared ${ARG_LIBS})
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  if(ARG_INCLUDES)
    target_include_directories(${name} PRIVATE ${ARG_INCLUDES})
  endif()
  add_dependencies(vorlix_dist ${name})
endfunction()

# vorlix_add_test(<name> SOURCES ... [LIBS ...] [PLAIN] [TIMEOUT <s>])
# vorlix_add_test(<name> COMMAND ... [TIMEOUT <s>] [SKIP_RETURN_CODE <n>])
# The one way a test is added. With SOURCES: a GoogleTest executable that runs from a fresh
# scratch program folder (see testing/) after the program folder is built; PLAIN links the plain
# GoogleTest main instead, for code tested without the program folder. With COMMAND: a test that
# runs the command (a script driving built programs). Every test gets the program folder and the
# test build of the database component in its environment, and a time limit (600 s by default).
function(vorlix_add_test name)
  if(NOT VORLIX_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "PLAIN" "TIMEOUT;SKIP_RETURN_CODE" "SOURCES;LIBS;COMMAND" ${ARGN})
  if(ARG_COMMAND)
    add_test(NAME ${name} COMMAND ${ARG_COMMAND})
  else()
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_PLAIN)
      target_link_libraries(${name} PRIVATE GTest::gtest_main ${ARG_LIBS})
    else()
      target_link_libraries(${name} PRIVATE vorlix_test_main vorlix_shared ${ARG_LIBS})
      add_dependencies(${name} vorlix_dist)
    endif()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "VORLIX_DIST=${VORLIX_DIST};VORLIX_TESTHOOKS=${CMAKE_BINARY_DIR}/testhooks;QT_QPA_PLATFORM=offscreen")
  if(ARG_SKIP_RETURN_CODE)
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE ${ARG_SKIP_RETURN_CODE})
  endif()
endfunction()

# vorlix_ship(<destination relative to the program folder> <source file>)
# Copies a data file into the program folder at build time.
function(vorlix_ship dest src)
  get_filename_component(fname ${src} NAME)
  string(MAKE_C_IDENTIFIER "ship_${dest}_${fname}" tgt)
  add_custom_command(OUTPUT ${VORLIX_DIST}/${dest}/${fname}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VORLIX_DIST}/${dest}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${VORLIX_DIST}/${dest}/${fname}
    DEPENDS ${src})
  add_custom_target(${tgt} ALL DEPENDS ${VORLIX_DIST}/${dest}/${fname})
  add_dependencies(vorlix_dist ${tgt})
endfunction()
