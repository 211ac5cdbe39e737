# The playfield's unit tests: pixels, count, trail stack, flood fill and claim; the player's
# movement and trail, and the starting area.
pax_unit_test(playfield_test ${CMAKE_CURRENT_LIST_DIR}/playfield_test.cpp)
pax_unit_test(player_test ${CMAKE_CURRENT_LIST_DIR}/player_test.cpp)
