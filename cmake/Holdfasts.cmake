# Shared build rules: warnings, our libraries, our tests.

# Adds each listed folder (relative to the source root). A listed folder without a CMakeLists.txt
# is an error: a typo or a removed folder must not silently drop part of the build.
function(holdfasts_subdirs)
  foreach(dir IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "${dir} is listed in the build but has no CMakeLists.txt; add it or remove it from the list")
    endif()
    add_subdirectory(${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_BINARY_DIR}/${dir})
  endforeach()
endfunction()

# Warnings are errors in our own code (never in system headers).
function(holdfasts_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-missing-field-initializers)
  # GCC 12 reports false -Wrestrict/-Wstringop-overflow errors inside std::string at -O3.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-restrict -Wno-stringop-overflow)
  endif()
endfunction()

# holdfasts_library(NAME SOURCES ... [DEPS ...] [PUBLIC_DEPS ...])
function(holdfasts_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
  holdfasts_warnings(${name})
endfunction()

# holdfasts_test(NAME LABEL label SOURCES ... [DEPS ...])
# One GoogleTest executable; each test case becomes a CTest test carrying the label.
function(holdfasts_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    HOLDFASTS_SOURCE_DIR="${CMAKE_SOURCE_DIR}" HOLDFASTS_BINARY_DIR="${CMAKE_BINARY_DIR}")
  holdfasts_warnings(${name})
  gtest_discover_tests(${name} PROPERTIES LABELS ${ARG_LABEL} DISCOVERY_TIMEOUT 60)
endfunction()

# holdfasts_bench(NAME SOURCES ... [DEPS ...]): a Google Benchmark executable bench_NAME in build/bench/.
function(holdfasts_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${name} ${ARG_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark Threads::Threads)
  target_compile_definitions(bench_${name} PRIVATE
    HOLDFASTS_SOURCE_DIR="${CMAKE_SOURCE_DIR}" HOLDFASTS_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  holdfasts_warnings(bench_${name})
endfunction()
