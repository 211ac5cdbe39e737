# The launchers (./play.sh, the installed paxteron command): a second start without sound after
# "Unable to open audio!" and status 1, and only then. The packaged launcher with the real game
# is deb_test's.
if(NOT CMAKE_CROSSCOMPILING)
  add_test(NAME launcher_test
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/launcher_test.sh ${CMAKE_SOURCE_DIR} $<TARGET_FILE:paxteron>
            ${PAX_GAME_DIR} $<TARGET_FILE:paxharness>)
  pax_guard(launcher_test 120)
endif()
