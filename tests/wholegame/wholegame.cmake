# Whole games with the real binary under the harness: scripted and bot-played runs from the title
# through levels, level-overs and a game over back to the title, played by the test player
# (paxwholegamebot, tests/bots).

pax_program_test(wholegame_test ${CMAKE_CURRENT_LIST_DIR}/wholegame_test.cpp)
add_dependencies(wholegame_test paxwholegamebot)
target_include_directories(wholegame_test PRIVATE ${PROJECT_SOURCE_DIR}/tools)
target_compile_definitions(wholegame_test PRIVATE PAX_GAME_BOT="$<TARGET_FILE:paxwholegamebot>")
# Labelled unit as well, so that the sanitizer pass of test.sh plays the whole games with the
# sanitized binary.
set_tests_properties(wholegame_test PROPERTIES LABELS "unit;wholegame")
