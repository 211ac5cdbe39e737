# The real binary played through its states: level start, play, a claim, back to the title.
pax_program_test(play_program_test ${CMAKE_CURRENT_LIST_DIR}/play_program_test.cpp)
# The game-over test lets the test player (tests/bots) lose the lives quickly.
add_dependencies(play_program_test paxwholegamebot)
target_compile_definitions(play_program_test PRIVATE PAX_GAME_BOT="$<TARGET_FILE:paxwholegamebot>")
