# The soak: the game's own main loop for a long run of frames with random and bot input, the
# game's data checked after every frame. PAX_SOAK_FRAMES sets the length (50 000 by default).
set(S ${CMAKE_CURRENT_SOURCE_DIR}/support)
pax_unit_test(soak_test ${CMAKE_CURRENT_SOURCE_DIR}/soak_test.cpp ${S}/virtual_clock.cpp ${S}/bot.cpp)
pax_guard(soak_test 300)
