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

# Compile time of the test suites: their files are compiled a few at a time as one translation
# unit each ("unity" files), so that the headers past the precompiled one and the templates every
# test file instantiates are compiled once per group instead of once per file. A file goes to one
# of the suite's groups by a hash of its path, and the number of groups only changes when a suite
# doubles in size: adding a file puts it beside the same few files every time and never moves
# other files between groups, so branches that add files merge without new pairings of old files.
# The files of one group share one translation unit: names at file level (anonymous namespaces,
# static functions, using-declarations, macros) must not clash with another test file's. A file
# that cannot share is listed in its suite's OWN_UNIT and compiled by itself; NO_UNITY (or the
# suite's name in QZ_NO_UNITY_SUITES) compiles every file of a suite by itself (a suite that many
# branches add files to at once). QZ_UNITY_FILES sets
# the average number of files per group; 1 compiles every test file by itself (for example to
# find a clash: cmake -DQZ_UNITY_FILES=1 build/test).
set(QZ_UNITY_FILES 8 CACHE STRING "Average number of test files compiled as one translation unit (1: each by itself)")

# qz_unity_sources(<output variable> <target> <own-unit files> <sources...>): the target's sources
# as the group files (generated below the build folder) and the files listed to stay alone.
function(qz_unity_sources out target own)
  set(joined)
  set(alone)
  foreach(f ${ARGN})
    set(by_itself OFF)
    foreach(o ${own})
      if(f STREQUAL o OR f MATCHES "^${o}/")
        set(by_itself ON)
      endif()
    endforeach()
    if(by_itself)
      list(APPEND alone ${f})
    else()
      list(APPEND joined ${f})
    endif()
  endforeach()
  list(LENGTH joined n)
  if(QZ_UNITY_FILES LESS_EQUAL 1 OR n LESS 2)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  # Groups: the smallest power of two that keeps the average at or below QZ_UNITY_FILES.
  set(groups 1)
  math(EXPR wanted "(${n} + ${QZ_UNITY_FILES} - 1) / ${QZ_UNITY_FILES}")
  while(groups LESS wanted)
    math(EXPR groups "${groups} * 2")
  endwhile()
  # The group files include the test files by their path from the repository root, so the
  # generated text (and with it the compiler cache's key) does not depend on the checkout's place.
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/unity/${target})
  foreach(f ${joined})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${f})
    string(MD5 hash "${rel}")
    string(SUBSTRING "${hash}" 0 6 hash)
    math(EXPR g "0x${hash} % ${groups}")
    string(APPEND text_${g} "#include \"${rel}\"\n")
  endforeach()
  set(result ${alone})
  file(GLOB stale ${dir}/*.cpp)
  foreach(g RANGE 1 ${groups})
    math(EXPR g "${g} - 1")
    set(unit ${dir}/${target}_${g}.cpp)
    if(DEFINED text_${g})
      file(WRITE ${unit}.new "// Generated at configure time: test files compiled as one translation unit.\n${text_${g}}")
      file(COPY_FILE ${unit}.new ${unit} ONLY_IF_DIFFERENT)
      file(REMOVE ${unit}.new)
      list(APPEND result ${unit})
      list(REMOVE_ITEM stale ${unit})
    endif()
  endforeach()
  if(stale)
    file(REMOVE ${stale})
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The precompiled headers of the test suites, each compiled once for every suite that uses it
# (they are all compiled with the same flags) by a target of its own: the test framework's headers
# (qz_test_pch), and with them the toolkit's GUI headers for the screen suites, which ask for them
# as PCH (qz_test_gui_pch). Other headers given as PCH make the suite a header of its own. The GUI
# header is large: loading it costs a file that does not use it more than parsing what it does use.
set(QZ_TEST_PCH <gtest/gtest.h> <gmock/gmock.h>)
set(QZ_TEST_GUI_PCH <juce_gui_basics/juce_gui_basics.h>)
# qz_test_pch_target(<target> <headers...>)
function(qz_test_pch_target target)
  if(TARGET ${target})
    return()
  endif()
  set(src ${CMAKE_BINARY_DIR}/${target}.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "// A precompiled header of the test suites is made with this file's flags.\n")
  endif()
  add_library(${target} OBJECT ${src})
  target_link_libraries(${target} PRIVATE qz::toolkit GTest::gmock GTest::gtest)
  qz_test_code(${target})
  # Compiled as the executables' code is (a header precompiled for position-independent library
  # code is refused by executables' files).
  if(CMAKE_POSITION_INDEPENDENT_CODE)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${target} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
  endif()
  target_precompile_headers(${target} PRIVATE ${ARGN})
endfunction()

# qz_add_test_suite(NAME DIRS <folders below tests/> [EXCLUDE <folders>] LIBS <libraries>
#                   [PCH <headers>] [ONE_PROCESS_PER_CASE <GoogleTest suites>]
#                   [OWN_UNIT <files or folders below tests/>] [NO_UNITY])
# One GoogleTest executable from the *.cpp below the folders. CTest runs it one test suite
# (fixture) at a time, each through cmake/run_test_batch.py: the fixture's cases run in one process
# while they pass, and a case that ends the process or runs past TIMEOUT seconds (default 120) is
# named and the rest go on in a new process (see qz_add_test_batches). The GoogleTest suites named
# in ONE_PROCESS_PER_CASE run one process per case: their cases rely on a fresh process (state
# the code under test keeps per process, such as its system bus connection). Every CTest test
# carries the executable's name as its label (ctest -L selects areas by it).
# Compile time: the test framework's headers, and the toolkit's GUI headers for the suites that
# give them as PCH, are parsed once for all suites (see QZ_TEST_PCH above), the
# test files are compiled in groups (see QZ_UNITY_FILES above), and test code is not optimised
# and gets the memory checker only (qz_test_code); the code under test keeps its configuration's
# optimisation and checks. Optimising and instrumenting test bodies full of assertion macros took
# most of a cold build's time and bought nothing.
function(qz_add_test_suite name)
  cmake_parse_arguments(A "NO_UNITY" "TIMEOUT" "DIRS;EXCLUDE;LIBS;PCH;ONE_PROCESS_PER_CASE;OWN_UNIT" ${ARGN})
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
  set(own)
  foreach(f ${A_OWN_UNIT})
    list(APPEND own ${PROJECT_SOURCE_DIR}/tests/${f})
  endforeach()
  set(grouped OFF)
  if(NOT A_NO_UNITY AND NOT name IN_LIST QZ_NO_UNITY_SUITES)
    qz_unity_sources(srcs ${name} "${own}" ${srcs})
    set(grouped ON)
  endif()
  add_executable(${name} ${srcs})
  if(grouped AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A test file included into a group is no longer the main file, so GCC takes its fixtures in
    # anonymous namespaces for types of a header and warns on every test derived from them.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS} qz_test_support GTest::gmock GTest::gtest_main)
  qz_test_code(${name})
  if(NOT A_PCH)
    qz_test_pch_target(qz_test_pch ${QZ_TEST_PCH})
    target_precompile_headers(${name} REUSE_FROM qz_test_pch)
  elseif(A_PCH STREQUAL QZ_TEST_GUI_PCH)
    qz_test_pch_target(qz_test_gui_pch ${QZ_TEST_PCH} ${QZ_TEST_GUI_PCH})
    target_precompile_headers(${name} REUSE_FROM qz_test_gui_pch)
  else()
    target_precompile_headers(${name} PRIVATE ${QZ_TEST_PCH} ${A_PCH})
  endif()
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
# GoogleTest suites that stream audio through the simulated bench at the wall clock's pace. CTest
# counts each as two processors, so that on a two-core machine it runs by itself: a bench starved
# by other suites loses periods and fails a healthy measurement.
set(QZ_REALTIME_SUITES EngineFixture AudioQualityPage CablingFixture)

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
set(QZ_BATCH_REALTIME [==[${QZ_REALTIME_SUITES}]==])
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
