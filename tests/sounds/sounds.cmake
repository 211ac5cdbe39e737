# sounds.cmake — the sound data's tests: the WAV and MOD writers round-trip through SDL_mixer,
# SDL_mixer follows a song's loop back, every generated effect and module loads and keeps its
# limits, the generator is deterministic and says how long it took (sounds_test); the modules'
# pattern data keeps the rules of their composition (soundtrack_test); check_sounds.sh measures
# the files again with xmp and sox.
add_executable(sounds_test ${CMAKE_CURRENT_LIST_DIR}/sounds_test.cpp)
target_link_libraries(sounds_test PRIVATE paxmodread GTest::gtest_main PkgConfig::SDLMIXER PkgConfig::SDL)
target_compile_definitions(sounds_test PRIVATE PAXGEN_PATH="$<TARGET_FILE:paxgen>")
add_dependencies(sounds_test gamedata)
add_test(NAME sounds_test COMMAND sounds_test)
set_tests_properties(sounds_test PROPERTIES WORKING_DIRECTORY ${PAX_GAME_DIR}
  ENVIRONMENT "SDL_AUDIODRIVER=dummy")

# The songs' plans come along so the test knows each song's metre and form.
add_executable(soundtrack_test ${CMAKE_CURRENT_LIST_DIR}/soundtrack_test.cpp
  ${PROJECT_SOURCE_DIR}/tools/sound/music_songs.cpp)
target_link_libraries(soundtrack_test PRIVATE paxmodread GTest::gtest_main)
add_dependencies(soundtrack_test gamedata)
add_test(NAME soundtrack_test COMMAND soundtrack_test)
set_tests_properties(soundtrack_test PROPERTIES WORKING_DIRECTORY ${PAX_GAME_DIR} LABELS unit)

add_test(NAME check_sounds COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_sounds.sh ${PAX_GAME_DIR})
