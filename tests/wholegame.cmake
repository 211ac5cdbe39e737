# Whole games with the real binary under the harness: scripted and bot-played runs from the title
# through levels, level-overs and a game over back to the title. The bot module is the test
# player of support/bot.cpp, loaded into the game by the harness (PAX_BOT).
add_library(paxwholegamebot MODULE ${CMAKE_CURRENT_SOURCE_DIR}/wholegame_bot.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/support/bot.cpp)
target_include_directories(paxwholegamebot PRIVATE ${CMAKE_SOURCE_DIR}/src
                           ${CMAKE_CURRENT_SOURCE_DIR}/support ${SDL_INCLUDE_DIRS} ${SDLMIXER_INCLUDE_DIRS})

pax_program_test(wholegame_test ${CMAKE_CURRENT_SOURCE_DIR}/wholegame_test.cpp)
add_dependencies(wholegame_test paxwholegamebot)
target_compile_definitions(wholegame_test PRIVATE PAX_GAME_BOT="$<TARGET_FILE:paxwholegamebot>")
# Labelled unit as well, so that the sanitizer pass of test.sh plays the whole games with the
# sanitized binary.
set_tests_properties(wholegame_test PROPERTIES LABELS "unit;wholegame")
