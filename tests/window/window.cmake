# The desktop window (PAXTERON_SCALE, PAXTERON_FULLSCREEN): the whole program with each setting
# under the harness, and the real window under Xvfb. The wrapper's own cases and the converter's
# are in wrapper_test (tests/flow), its keyed blit's in keyed_blit_test there.
pax_program_test(desktop_test ${CMAKE_CURRENT_LIST_DIR}/desktop_test.cpp)

# The console's SDL has no X11 driver: a cross build has no window to test.
if(NOT CMAKE_CROSSCOMPILING)
  add_test(NAME window_test
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/window_test.sh $<TARGET_FILE:paxteron> ${PAX_GAME_DIR}
            $<TARGET_FILE:paxshot>)
  pax_guard(window_test 300)
  add_test(NAME desktop_window_test
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/desktop_window_test.sh $<TARGET_FILE:paxteron> ${PAX_GAME_DIR}
            $<TARGET_FILE:paxshot> $<TARGET_FILE:paxharness>)
  pax_guard(desktop_window_test 300)
endif()
