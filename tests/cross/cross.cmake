# The console build's own check: the target binary, emulated, must leave the same traces as the
# build machine's binary. The bot that plays those runs (paxtracebot, tests/bots) is built in
# every build, so that a native build has its half; the comparison itself exists in cross builds
# only.
if(CMAKE_CROSSCOMPILING)
  # The native build to compare with: by default the one whose data generator this build runs.
  if(NOT PAX_NATIVE_BUILD AND PAX_HOST_PAXGEN)
    get_filename_component(native "${PAX_HOST_PAXGEN}" DIRECTORY)
    get_filename_component(native "${native}" DIRECTORY)
    set(PAX_NATIVE_BUILD "${native}" CACHE PATH "Native build tree whose game and harness the traces are compared with")
  endif()

  # Both trees by their layout: game/paxteron, tests/libpaxharness.so and the bots in tests/.
  add_test(NAME cross_trace_test
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/trace_test.sh ${PAX_NATIVE_BUILD} ${CMAKE_BINARY_DIR}
            ${PAX_GAME_DIR} ${CMAKE_CROSSCOMPILING_EMULATOR})
  # Sized for the native half; the factor of the emulated runs covers the target's.
  pax_guard(cross_trace_test 90)
endif()
