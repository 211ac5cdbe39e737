# guards.cmake — the tests' real-time guards.
#
# A guard only stops a test that hangs; no verdict depends on it. Each test gets one as ctest's
# TIMEOUT: pax_guard(NAME SECONDS) for a test whose work needs more than the default, sized from
# that work with a wide margin, and pax_guard_rest(DEFAULT) for every other test of the folder.
# All of them are multiplied by PAX_GUARD_SCALE, which the console stage raises for runs under
# emulation, and the tests get the factor in their environment, so that the guards inside them
# (the whole-program runner's, the harness's, the scripts' own) scale the same way.
# BUILD/guards.txt lists every test with its guard; tests/support/guard_report.sh sets them beside the
# times of a run.

if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(pax_default_scale 20)
else()
  set(pax_default_scale 1)
endif()
set(PAX_GUARD_SCALE ${pax_default_scale} CACHE STRING
    "Factor of every real-time guard of the tests (the console stage raises it for emulated runs)")
if(NOT PAX_GUARD_SCALE MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "PAX_GUARD_SCALE must be a whole number of at least 1, not '${PAX_GUARD_SCALE}'")
endif()
file(WRITE ${CMAKE_BINARY_DIR}/guards.txt "")

# Gives test NAME a hang guard of SECONDS (times the factor).
function(pax_guard name seconds)
  math(EXPR guard "${seconds} * ${PAX_GUARD_SCALE}")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${guard})
  set_property(TEST ${name} PROPERTY PAX_GUARDED ON)
endfunction()
define_property(TEST PROPERTY PAX_GUARDED BRIEF_DOCS "the test has its own guard" FULL_DOCS "pax_guard")

# Guards every test of the current folder that has none with DEFAULT seconds, hands all of them
# the factor, and lists them in guards.txt. Called once, after the folder's last test.
function(pax_guard_rest default)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(name ${tests})
    get_property(guarded TEST ${name} PROPERTY PAX_GUARDED)
    if(NOT guarded)
      pax_guard(${name} ${default})
    endif()
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "PAX_GUARD_SCALE=${PAX_GUARD_SCALE}")
    get_property(guard TEST ${name} PROPERTY TIMEOUT)
    file(APPEND ${CMAKE_BINARY_DIR}/guards.txt "${name} ${guard}\n")
  endforeach()
endfunction()
