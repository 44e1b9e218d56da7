# Build helpers shared by every module folder.

# Warnings and sanitizers for one target.
function(arb_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ARB_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(ARB_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# arb_executable(<name> SOURCES ... [LIBS ...])
# A program of the build: its sources, the warnings and its libraries.
function(arb_executable name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  arb_target_options(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
endfunction()

# The fuzz configuration (clang): every target carries libFuzzer's coverage
# instrumentation, so a fuzz target can link the libraries as they are.
if(ARB_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# arb_fuzz_target(<name> SOURCES ... LIBS ... DICT <file> CORPUS <dir> [SECONDS <n>] [MAX_LEN <n>])
# A libFuzzer program (fuzz configuration only). Its CTest entry runs it for SECONDS
# (default 5) from the seed corpus, writing what it finds into the build tree; the
# program's own output is dropped (sanitizer reports still appear).
function(arb_fuzz_target name)
  if(NOT ARB_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "DICT;CORPUS;SECONDS;MAX_LEN;RUNS" "SOURCES;LIBS" ${ARGN})
  if(NOT A_SECONDS)
    set(A_SECONDS 5)
  endif()
  if(NOT A_MAX_LEN)
    set(A_MAX_LEN 400)
  endif()
  arb_executable(${name} SOURCES ${A_SOURCES} LIBS ${A_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(found ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${found})
  # RUNS: a fixed number of inputs instead of a time budget.
  if(A_RUNS)
    set(limit -runs=${A_RUNS})
  else()
    set(limit -max_total_time=${A_SECONDS})
  endif()
  add_test(NAME ${name}
           COMMAND ${name} ${limit} -seed=1 -max_len=${A_MAX_LEN} -close_fd_mask=3
                   -dict=${A_DICT} ${found} ${A_CORPUS})
  # A fixed number of inputs takes what it takes on a loaded machine.
  if(A_RUNS)
    set_tests_properties(${name} PROPERTIES LABELS unit TIMEOUT 900)
  else()
    set_tests_properties(${name} PROPERTIES LABELS unit TIMEOUT 120)
  endif()
endfunction()

# arb_library(<name> SOURCES ... [LIBS ...])
# One static library per module folder.
function(arb_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  arb_target_options(${name})
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
endfunction()

# arb_unit_test(<name> SOURCES ... [LIBS ...])
# A GoogleTest executable whose cases are registered with CTest under the label "unit".
function(arb_unit_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  arb_executable(${name} SOURCES ${A_SOURCES} LIBS ${A_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS unit TIMEOUT 300)
endfunction()

# arb_benchmark(<name> SOURCES ... [LIBS ...])
# A Google Benchmark program; built, not run by the tests.
function(arb_benchmark name)
  if(NOT ARB_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  arb_executable(${name} SOURCES ${A_SOURCES} LIBS ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# arb_e2e_test(<name> COMMAND ...)
# An end-to-end test that starts real programs; CTest label "e2e".
function(arb_e2e_test name)
  cmake_parse_arguments(A "" "" "COMMAND" ${ARGN})
  add_test(NAME ${name} COMMAND ${A_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS e2e TIMEOUT 300)
endfunction()

# arb_module(<name> DIRS <dir>... [LIBS ...])
# One library built from the sources of the given folders (relative to the calling
# CMakeLists.txt), with the unit tests of their tests/ folders in <name>_tests and the
# benchmarks of their bench/ folders in <name>_bench. New files join on the next build.
function(arb_module name)
  cmake_parse_arguments(A "" "" "DIRS;LIBS" ${ARGN})
  set(sources "")
  set(tests "")
  set(benches "")
  foreach(dir IN LISTS A_DIRS)
    get_filename_component(abs ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(GLOB s CONFIGURE_DEPENDS ${abs}/*.cpp ${abs}/*.c)
    file(GLOB t CONFIGURE_DEPENDS ${abs}/tests/*.cpp)
    file(GLOB b CONFIGURE_DEPENDS ${abs}/bench/*.cpp)
    list(APPEND sources ${s})
    list(APPEND tests ${t})
    list(APPEND benches ${b})
  endforeach()
  if(sources)
    arb_library(${name} SOURCES ${sources} LIBS ${A_LIBS})
  else()
    add_library(${name} INTERFACE)
    if(A_LIBS)
      target_link_libraries(${name} INTERFACE ${A_LIBS})
    endif()
  endif()
  if(tests)
    arb_unit_test(${name}_tests SOURCES ${tests} LIBS ${name})
  endif()
  # tests/<group>/*.cpp: one more test program per group, so that work on one part of
  # a module builds and runs its tests alone.
  foreach(dir IN LISTS A_DIRS)
    get_filename_component(abs ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(GLOB groups CONFIGURE_DEPENDS LIST_DIRECTORIES true ${abs}/tests/*)
    foreach(group IN LISTS groups)
      if(IS_DIRECTORY ${group})
        get_filename_component(gname ${group} NAME)
        file(GLOB gt CONFIGURE_DEPENDS ${group}/*.cpp)
        if(gt)
          arb_unit_test(${name}_${gname}_tests SOURCES ${gt} LIBS ${name})
        endif()
      endif()
    endforeach()
  endforeach()
  if(benches)
    arb_benchmark(${name}_bench SOURCES ${benches} LIBS ${name})
  endif()
endfunction()
