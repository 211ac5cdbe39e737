# valgrind's memcheck over a whole game of the real binary (tests/valgrind/valgrind.sh), with the dummy
# video driver and, where Xvfb is installed, the X11 one. Not in sanitizer builds (the sanitizers
# and valgrind exclude each other) nor in cross builds.
find_program(PAX_VALGRIND valgrind)
if(PAX_VALGRIND AND NOT PAX_SANITIZE AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME valgrind_test
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/valgrind.sh $<TARGET_FILE:paxteron>
            $<TARGET_FILE:paxharness> $<TARGET_FILE:paxwholegamebot>
            ${CMAKE_CURRENT_LIST_DIR}/valgrind.supp)
  set_tests_properties(valgrind_test PROPERTIES LABELS valgrind)
  pax_guard(valgrind_test 600)
elseif(NOT PAX_VALGRIND)
  message(STATUS "valgrind not found: no valgrind_test")
endif()
