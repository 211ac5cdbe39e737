# Levels, rules and screens: the level table and set-up, the play rules and the level-over
# sequence; the sprites and the game screens.
set(S ${PAX_SUPPORT_DIR})
pax_unit_test(rules_test ${CMAKE_CURRENT_LIST_DIR}/rules_test.cpp ${S}/virtual_clock.cpp ${S}/mixer_log.cpp)
pax_unit_test(screens_test ${CMAKE_CURRENT_LIST_DIR}/screens_test.cpp ${S}/virtual_clock.cpp ${S}/blit_log.cpp)
