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

# Every test case has a bound of its own, some times its usual run (the slowest case takes
# about 5 s, most under one): a hung case fails on its own in a minute instead of holding the
# suite until CTest's global limit.
set(BURNDECK_TEST_TIMEOUT 60 CACHE STRING "Seconds one test case may take before CTest fails it")

# burndeck_test(NAME SOURCES... LIBS ... [TIMEOUT seconds]) builds one GoogleTest executable and
# registers its cases, each with the timeout (BURNDECK_TEST_TIMEOUT unless given).
function(burndeck_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${BURNDECK_TEST_TIMEOUT})
  endif()
  add_executable(${name} ${T_SOURCES})
  # burndeck_test_locale (tests/support): every case starts with the C forms of numbers and times.
  target_link_libraries(${name} PRIVATE ${T_LIBS} burndeck_test_locale GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${T_TIMEOUT})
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
