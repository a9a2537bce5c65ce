# Read by CTest (see qz_add_test_batches in QZTargets.cmake): registers one test per GoogleTest
# test suite of one executable. The suites are listed by the executable itself, once per build of
# it, into QZ_BATCH_SUITES_FILE as lines "<suite> <number of cases>".

if(NOT EXISTS "${QZ_BATCH_EXE}")
  add_test(${QZ_BATCH_LABEL}_NOT_BUILT ${QZ_BATCH_LABEL}_NOT_BUILT)
  return()
endif()

if(NOT EXISTS "${QZ_BATCH_SUITES_FILE}" OR NOT "${QZ_BATCH_SUITES_FILE}" IS_NEWER_THAN "${QZ_BATCH_EXE}")
  execute_process(COMMAND ${QZ_BATCH_EMULATOR} "${QZ_BATCH_EXE}" --gtest_list_tests
    OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 300)
  if(NOT result EQUAL 0)
    message(WARNING "${QZ_BATCH_EXE} --gtest_list_tests: ${result}")
    add_test(${QZ_BATCH_LABEL}_NOT_LISTED ${QZ_BATCH_LABEL}_NOT_LISTED)
    return()
  endif()
  # Suite lines end with a dot (typed and parameterised suites add a comment); case lines are
  # indented by two spaces.
  string(REPLACE ";" "," listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  set(suite "")
  set(count 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #]+)\\.( +#.*)?$")
      if(suite)
        string(APPEND suites "${suite} ${count}\n")
      endif()
      set(suite "${CMAKE_MATCH_1}")
      set(count 0)
    elseif(suite AND line MATCHES "^  [^ ]")
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  if(suite)
    string(APPEND suites "${suite} ${count}\n")
  endif()
  file(WRITE "${QZ_BATCH_SUITES_FILE}" "${suites}")
endif()

file(STRINGS "${QZ_BATCH_SUITES_FILE}" suites)
foreach(entry IN LISTS suites)
  if(NOT entry MATCHES "^([^ ]+) ([0-9]+)$")
    continue()
  endif()
  set(suite "${CMAKE_MATCH_1}")
  # The runner stops a case after the case timeout itself; CTest's limit only catches the runner.
  math(EXPR timeout "(${CMAKE_MATCH_2} + 1) * ${QZ_BATCH_CASE_TIMEOUT} + 60")
  add_test("${suite}" "${QZ_BATCH_PYTHON}" "${QZ_BATCH_RUNNER}"
    --case-timeout ${QZ_BATCH_CASE_TIMEOUT} --filter "${suite}.*" -- ${QZ_BATCH_EMULATOR} "${QZ_BATCH_EXE}")
  set_tests_properties("${suite}" PROPERTIES LABELS ${QZ_BATCH_LABEL} TIMEOUT ${timeout})
  if(QZ_BATCH_ENVIRONMENT)
    set_tests_properties("${suite}" PROPERTIES ENVIRONMENT "${QZ_BATCH_ENVIRONMENT}")
  endif()
endforeach()
