# The soak: the game's own main loop for a long run of frames with random and bot input, the
# game's data checked after every frame. PAX_SOAK_FRAMES sets the length (50 000 by default).
set(S ${PAX_SUPPORT_DIR})
pax_unit_test(soak_test ${CMAKE_CURRENT_LIST_DIR}/soak_test.cpp ${S}/virtual_clock.cpp ${PAX_BOTS_DIR}/player.cpp)
target_include_directories(soak_test PRIVATE ${PAX_BOTS_DIR})
pax_guard(soak_test 300)
