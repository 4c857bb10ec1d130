# Project-wide compiler flags, sanitizers and helpers for the folder CMakeLists.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
if(BURNDECK_WERROR)
  add_compile_options(-Werror)
endif()
if(BURNDECK_FUZZ)
  # Coverage and sanitizers for every library the fuzz targets link; libFuzzer's main is
  # linked into the targets themselves.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(BURNDECK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# burndeck_test(NAME SOURCES... LIBS ...) builds one GoogleTest executable and registers its cases.
function(burndeck_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt, in name order,
# except those named after EXCLUDE (added by hand, for instance because others depend on them).
function(burndeck_add_subdirs)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB entries RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT entries)
  foreach(entry ${entries})
    get_filename_component(dir ${entry} DIRECTORY)
    if(NOT dir IN_LIST ARG_EXCLUDE)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
