# Helpers that turn folders into libraries, test executables and benchmarks, so that adding a
# class is adding its files: sources are found by globbing (re-checked at every build).

# qz_add_area(NAME DIRS <folders> [EXCLUDE <folders or files>] LIBS <libraries>)
# One static library from every .cpp/.c below the folders (an interface library while they hold
# none yet). Includes are written from the repository root: "QZFramework/ObjectBase/Foo.h".
function(qz_add_area name)
  cmake_parse_arguments(A "" "" "DIRS;EXCLUDE;LIBS" ${ARGN})
  set(srcs)
  foreach(d ${A_DIRS})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/${d}/*.cpp ${PROJECT_SOURCE_DIR}/${d}/*.c)
    list(APPEND srcs ${s})
  endforeach()
  foreach(x ${A_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${x}(/|$)")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_LIBS})
    qz_our_code(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_LIBS})
  endif()
endfunction()

# qz_add_test_suite(NAME DIRS <folders below tests/> [EXCLUDE <folders>] LIBS <libraries>
#                   [PCH <headers>] [ONE_PROCESS_PER_CASE <GoogleTest suites>])
# One GoogleTest executable from the *.cpp below the folders. CTest runs it one test suite
# (fixture) at a time, each through cmake/run_test_batch.py: the fixture's cases run in one process
# while they pass, and a case that ends the process or runs past TIMEOUT seconds (default 120) is
# named and the rest go on in a new process (see qz_add_test_batches). The GoogleTest suites named
# in ONE_PROCESS_PER_CASE run one process per case: their cases rely on a fresh process (state
# the code under test keeps per process, such as its system bus connection). Every CTest test
# carries the executable's name as its label (ctest -L selects areas by it).
# Compile time: the test framework's headers, and the toolkit headers given as PCH, are parsed
# once per suite (a precompiled header) instead of once per file, and test code is not optimised
# and gets the memory checker only (qz_test_code); the code under test keeps its configuration's
# optimisation and checks. Optimising and instrumenting test bodies full of assertion macros took
# most of a cold build's time and bought nothing.
function(qz_add_test_suite name)
  cmake_parse_arguments(A "" "TIMEOUT" "DIRS;EXCLUDE;LIBS;PCH;ONE_PROCESS_PER_CASE" ${ARGN})
  set(srcs)
  foreach(d ${A_DIRS})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  foreach(x ${A_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/tests/${x}/")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_LIBS} qz_test_support GTest::gmock GTest::gtest_main)
  qz_test_code(${name})
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h> ${A_PCH})
  target_link_options(${name} PRIVATE ${QZ_TEST_LINK_FLAGS})
  qz_add_test_batches(${name} ${A_TIMEOUT} ${A_ONE_PROCESS_PER_CASE})
endfunction()

# qz_add_test_batches(<test executable> <case timeout in seconds> [<suites run one process per case>])
# Registers one CTest test per GoogleTest test suite of the executable, named after the suite
# ("StringT"), which runs the suite's cases through cmake/run_test_batch.py. The suites are
# listed when CTest starts, once per build of the executable (under the emulator in a cross build).
# One sanitizer process per case cost more than most cases themselves; a failing case still names
# itself in the output and the cases after it still run. One case by itself:
#   build/test/tests/<executable> --gtest_filter=StringT.EveryEmptyStringSharesOneBuffer
function(qz_add_test_batches name case_timeout)
  get_property(emulator TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR)
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${name})
  file(GENERATE OUTPUT ${base}_batches.cmake CONTENT "\
set(QZ_BATCH_EXE [==[$<TARGET_FILE:${name}>]==])
set(QZ_BATCH_LABEL ${name})
set(QZ_BATCH_SUITES_FILE [==[${base}_suites.txt]==])
set(QZ_BATCH_EMULATOR [==[${emulator}]==])
set(QZ_BATCH_PYTHON [==[${Python3_EXECUTABLE}]==])
set(QZ_BATCH_RUNNER [==[${PROJECT_SOURCE_DIR}/cmake/run_test_batch.py]==])
set(QZ_BATCH_CASE_TIMEOUT ${case_timeout})
set(QZ_BATCH_ENVIRONMENT [==[${QZ_TEST_ENVIRONMENT}]==])
set(QZ_BATCH_EACH [==[${ARGN}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/TestBatches.ctest.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_batches.cmake)
endfunction()

# qz_add_benchmark_suite(NAME DIRS <folders below bench/> [EXCLUDE <folders>] LIBS <libraries>)
# One Google Benchmark executable; benchmarks are run by hand (scripts/bench.sh), never by CTest.
function(qz_add_benchmark_suite name)
  cmake_parse_arguments(A "" "" "DIRS;EXCLUDE;LIBS" ${ARGN})
  set(srcs)
  foreach(d ${A_DIRS})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  foreach(x ${A_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/bench/${x}/")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  # Benchmarks are built on request (scripts/bench.sh, or the "benchmarks" target), not with
  # everything: the test command does not need them.
  add_executable(${name} EXCLUDE_FROM_ALL ${srcs})
  add_dependencies(benchmarks ${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark_main)
  qz_our_code(${name})
endfunction()
