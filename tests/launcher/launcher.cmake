# The launchers (./play.sh, the installed paxteron command, the console's paxteron.sh): each
# becomes the game, which plays on without a sound device; a signal to it reaches the game. The
# window part runs on an X server of its own. The packaged launcher with the packaged game is
# deb_test's.
if(NOT CMAKE_CROSSCOMPILING)
  add_test(NAME launcher_test
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/launcher_test.sh ${CMAKE_SOURCE_DIR} $<TARGET_FILE:paxteron>
            ${PAX_GAME_DIR} $<TARGET_FILE:paxharness>)
  pax_guard(launcher_test 120)
endif()
# The game itself on a machine whose audio device cannot be opened, with and without
# PAXTERON_NOSOUND_FALLBACK.
pax_program_test(nosound_test ${CMAKE_CURRENT_LIST_DIR}/nosound_test.cpp)
