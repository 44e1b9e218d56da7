# Build helpers shared by every module folder.

# Precompiled headers: off by default. For the test programs (ARB_PCH_TESTS) one header of
# GoogleTest, GoogleMock and the standard headers saves 0.5 to 1 s of CPU per test batch
# under the sanitizers, but the test batches that use it miss the compiler cache in every
# other checkout (measured: a clean clone after the work tree compiled all of them again,
# minutes on 2 cores; g++ writes a different header file at each build). For the libraries
# and other programs (ARB_PCH) it gains nothing: their files are small, so loading the
# 100 MB header costs about what it saves.
option(ARB_PCH "Precompile the standard library once for the libraries and programs (the test programs: ARB_PCH_TESTS)" OFF)
option(ARB_PCH_TESTS "Precompile GoogleTest, GoogleMock and the standard library once for all test programs" OFF)
option(ARB_UNITY "Compile the files of the libraries and test programs in batches (unity build)" ON)
set(ARB_UNITY_BATCH 8 CACHE STRING "Files per batch of a unity build")

# The standard headers that most of the tree includes: parsed once, in a precompiled header.
set(ARB_PCH_STD_HEADERS
  <algorithm> <array> <atomic> <bit> <cerrno> <chrono> <cmath> <condition_variable> <cstddef>
  <cstdint> <cstdio> <cstdlib> <cstring> <deque> <exception> <filesystem> <fstream> <functional>
  <iterator> <limits> <map> <memory> <mutex> <numeric> <optional> <random> <set> <span> <sstream>
  <stdexcept> <string> <string_view> <thread> <tuple> <type_traits> <utility> <vector>)

# The compiler cache (ccache), set as the launcher by the top CMakeLists.txt. A target
# that uses a precompiled header needs the cache told so (pch_defines,time_macros), or it
# hashes every file preprocessed; files that print the build time keep the strict launcher
# and no precompiled header, so their build time is never taken from the cache.
function(_arb_pch_launcher target)
  if(NOT CMAKE_CXX_COMPILER_LAUNCHER)
    return()
  endif()
  set(launcher ${CMAKE_CXX_COMPILER_LAUNCHER})
  list(INSERT launcher 1 CCACHE_SLOPPINESS=pch_defines,time_macros)
  set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher}")
endfunction()

# _arb_pch_holder(<kind>): the target that compiles the precompiled header of one kind,
# made on first use. Kinds: test (GoogleTest, GoogleMock and the standard headers, for the
# test programs), exe (the standard headers, other programs), lib (the standard headers,
# the libraries). A precompiled header serves only code compiled alike (-fPIC for the
# libraries, -fPIE for the programs), hence the kinds; every target of a kind reuses it.
function(_arb_pch_holder kind)
  set(holder arb_pch_${kind})
  if(TARGET ${holder})
    return()
  endif()
  set(src ${PROJECT_BINARY_DIR}/arb_pch/${kind}.cpp)
  file(CONFIGURE OUTPUT ${src} CONTENT "// Holds the precompiled header of the ${kind} targets.\n")
  add_library(${holder} OBJECT ${src})
  target_compile_options(${holder} PRIVATE -Wall -Wextra)
  if(ARB_WERROR)
    target_compile_options(${holder} PRIVATE -Werror)
  endif()
  set(headers ${ARB_PCH_STD_HEADERS})
  if(kind STREQUAL "test")
    target_link_libraries(${holder} PRIVATE GTest::gmock GTest::gtest)
    list(PREPEND headers <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  if(NOT kind STREQUAL "lib")
    set_target_properties(${holder} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${holder} PRIVATE -fPIE)
  endif()
  target_precompile_headers(${holder} PRIVATE ${headers})
  _arb_pch_launcher(${holder})
endfunction()

# _arb_use_pch(<target> <kind>): the target's C++ files start from the precompiled header
# of the kind, except files that print the build time (__DATE__, __TIME__).
function(_arb_use_pch target kind)
  if(kind STREQUAL "test")
    if(NOT ARB_PCH_TESTS)
      return()
    endif()
  elseif(NOT ARB_PCH)
    return()
  endif()
  get_target_property(pch ${target} ARB_PCH_KIND)
  if(pch)
    return()
  endif()
  _arb_pch_holder(${kind})
  target_precompile_headers(${target} REUSE_FROM arb_pch_${kind})
  set_target_properties(${target} PROPERTIES ARB_PCH_KIND ${kind})
  get_target_property(sources ${target} SOURCES)
  set(stamped FALSE)
  foreach(s IN LISTS sources)
    get_filename_component(abs ${s} ABSOLUTE)
    if(abs MATCHES "\\.c$")
      # The precompiled headers are C++ only.
      set_source_files_properties(${abs} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    elseif(abs MATCHES "\\.(cpp|cc|cxx)$" AND EXISTS ${abs})
      file(STRINGS ${abs} hits REGEX "__DATE__|__TIME__|__TIMESTAMP__")
      if(hits)
        set_source_files_properties(${abs} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        set(stamped TRUE)
      endif()
    endif()
  endforeach()
  if(NOT stamped)
    _arb_pch_launcher(${target})
  endif()
endfunction()

# arb_target_options(<target> [<pch kind>])
# Warnings and sanitizers for one target, and its precompiled header (by default the one
# of its kind of target: program or library).
function(arb_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ARB_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  get_target_property(type ${target} TYPE)
  if(ARGC GREATER 1)
    _arb_use_pch(${target} ${ARGV1})
  elseif(type STREQUAL "EXECUTABLE")
    _arb_use_pch(${target} exe)
  elseif(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "OBJECT_LIBRARY")
    _arb_use_pch(${target} lib)
  endif()
endfunction()

# LLVM's linker where it is installed: it links the large sanitizer programs with their
# debug information many times faster than the default one.
option(ARB_LLD "Link with lld when it is installed" ON)
find_program(ARB_LLD_PROGRAM ld.lld)
if(ARB_LLD AND ARB_LLD_PROGRAM)
  add_link_options(-fuse-ld=lld)
endif()

# g++ collects its garbage as soon as its heap passes 128 MB and then each time it grew by
# as much again: in a large test batch under the sanitizers that is a tenth of the compile
# time. A first collection at 512 MB saves most of it (a large batch peaks near 0.9 GB
# instead of 0.75 GB); the code is the same.
add_compile_options("$<$<OR:$<COMPILE_LANG_AND_ID:CXX,GNU>,$<COMPILE_LANG_AND_ID:C,GNU>>:--param=ggc-min-heapsize=524288>")

# The sanitizer builds (asan, fuzz) keep line tables only (-g1, after the configuration's
# -g): a sanitizer report still shows file:line in every frame, and the objects are
# smaller and quicker to compile. The programs' debug sections are stored compressed (the
# sanitizers' symbolizers read them so). The debug configuration keeps full -g.
if(ARB_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -g1)
  # AddressSanitizer checks each memory access through a call into its run-time instead of
  # inline code (g++ does so anyway in functions of more than 7000 accesses): the same
  # checks and reports, 5 to 10 % less compile time in a test batch.
  add_compile_options("$<$<OR:$<COMPILE_LANG_AND_ID:CXX,GNU>,$<COMPILE_LANG_AND_ID:C,GNU>>:--param=asan-instrumentation-with-call-threshold=0>")
  add_link_options(-fsanitize=address,undefined -Wl,--compress-debug-sections=zlib)
  # The sanitizer programs are linked at a fixed address: a position-independent program
  # of this size has over a million relocations for the loader to apply at every start
  # (half of arbmain's start-up, a tenth of a small test process), and every test case
  # and end-to-end test starts at least one process.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()
if(ARB_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# arb_executable(<name> SOURCES ... [LIBS ...])
# A program of the build: its sources, the warnings and its libraries.
function(arb_executable name)
  cmake_parse_arguments(A "" "PCH" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  arb_target_options(${name} ${A_PCH})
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
  if(ARB_UNITY)
    set_property(GLOBAL APPEND PROPERTY ARB_UNITY_TARGETS ${name})
  endif()
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
endfunction()

# arb_unit_test(<name> SOURCES ... [LIBS ...])
# A GoogleTest executable whose cases are registered with CTest under the label "unit".
# Its files are compiled in batches (see _arb_unity_batches) from the precompiled header
# of the tests.
function(arb_unit_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  arb_executable(${name} SOURCES ${A_SOURCES} LIBS ${A_LIBS} GTest::gmock GTest::gtest_main Threads::Threads PCH test)
  # A test program's own files are optimised for debugging in Release (the libraries it
  # tests keep -O3): -Og compiles a test batch in about half the time -O3 takes (a third
  # less than -O1), and g++'s flow analysis, which its optimiser-based warnings need,
  # still runs. The g++ -Werror build compiles them with the same flags, so it warns
  # where the Release build would.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-Og>)
  if(ARB_UNITY)
    set_property(GLOBAL APPEND PROPERTY ARB_UNITY_TARGETS ${name})
  endif()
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
  # The sanitizer build compiles and links the benchmarks so that they keep building; no
  # test runs them, so their own files carry no checks (the libraries they link keep theirs).
  if(ARB_SANITIZE)
    target_compile_options(${name} PRIVATE -fno-sanitize=all)
  endif()
endfunction()

# arb_e2e_test(<name> COMMAND ...)
# An end-to-end test that starts real programs; CTest label "e2e".
# Its cost puts it before the unit tests when CTest has no timings of its own yet (a clean
# clone): the long tests start first and the many short ones fill the cores at the end.
function(arb_e2e_test name)
  cmake_parse_arguments(A "" "" "COMMAND" ${ARGN})
  add_test(NAME ${name} COMMAND ${A_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS e2e TIMEOUT 300 COST 20)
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
  # a module builds and runs its tests alone. A folder under tests/ with a CMakeLists.txt
  # of its own is a module of its own (test support that the groups link), not a group.
  foreach(dir IN LISTS A_DIRS)
    get_filename_component(abs ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(GLOB groups CONFIGURE_DEPENDS LIST_DIRECTORIES true ${abs}/tests/*)
    foreach(group IN LISTS groups)
      if(IS_DIRECTORY ${group} AND NOT EXISTS ${group}/CMakeLists.txt)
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

# Unity build of the test programs and the libraries (the benchmarks, few and small, are
# compiled file by file): at the end of the configuration, the C++ files of each registered
# target (unless the target property ARB_NO_UNITY says its files clash) are grouped by
# folder into batches of ARB_UNITY_BATCH, and each batch is compiled as one file that
# includes its members by their path from the top of the tree (so the compiler cache sees
# the same text in every checkout). A file with flags of its own (COMPILE_DEFINITIONS,
# COMPILE_OPTIONS, INCLUDE_DIRECTORIES) or marked SKIP_UNITY_BUILD_INCLUSION (a library
# file whose file-local names clash with a neighbour's) is compiled alone. The files of a batch share one translation
# unit: names at file scope (also in anonymous namespaces) must differ between them.
function(_arb_unity_batches)
  get_property(targets GLOBAL PROPERTY ARB_UNITY_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(alone ${t} ARB_NO_UNITY)
    if(alone)
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    get_target_property(tdir ${t} SOURCE_DIR)
    get_target_property(bdir ${t} BINARY_DIR)
    set(folders "")
    foreach(s IN LISTS sources)
      get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${tdir})
      if(NOT abs MATCHES "\\.cpp$")
        continue()
      endif()
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs})
      if(rel MATCHES "^\\.\\./" OR NOT EXISTS ${abs})
        continue()
      endif()
      set(own FALSE)
      foreach(prop SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES GENERATED)
        get_source_file_property(v ${abs} TARGET_DIRECTORY ${t} ${prop})
        if(v)
          set(own TRUE)
        endif()
      endforeach()
      if(own)
        continue()
      endif()
      get_filename_component(folder ${rel} DIRECTORY)
      string(MAKE_C_IDENTIFIER "${folder}" key)
      if(NOT key IN_LIST folders)
        list(APPEND folders ${key})
        set(files_${key} "")
      endif()
      list(APPEND files_${key} ${rel})
    endforeach()
    set(n 0)
    foreach(key IN LISTS folders)
      list(SORT files_${key})
      list(LENGTH files_${key} count)
      set(first 0)
      while(first LESS count)
        math(EXPR left "${count} - ${first}")
        if(left GREATER ARB_UNITY_BATCH)
          set(left ${ARB_UNITY_BATCH})
        endif()
        list(SUBLIST files_${key} ${first} ${left} members)
        math(EXPR first "${first} + ${left}")
        if(left LESS 2)
          continue()
        endif()
        set(text "// Generated: one batch of the files of ${t}.\n")
        set(abs_members "")
        foreach(m IN LISTS members)
          string(APPEND text "#include \"${m}\"\n")
          list(APPEND abs_members ${PROJECT_SOURCE_DIR}/${m})
        endforeach()
        set(batch ${bdir}/${t}_unity/batch_${n}.cpp)
        math(EXPR n "${n} + 1")
        file(CONFIGURE OUTPUT ${batch} CONTENT "${text}")
        target_sources(${t} PRIVATE ${batch})
        set_source_files_properties(${abs_members} TARGET_DIRECTORY ${t} PROPERTIES HEADER_FILE_ONLY ON)
      endwhile()
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _arb_unity_batches)
