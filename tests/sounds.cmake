# sounds.cmake — the sound data's tests: the WAV and MOD writers round-trip through SDL_mixer,
# every generated effect and module loads and keeps its limits, the generator is
# deterministic and quick; check_sounds.sh measures the files again with xmp and sox.
add_executable(sounds_test ${CMAKE_CURRENT_SOURCE_DIR}/sounds_test.cpp)
target_link_libraries(sounds_test PRIVATE paxformats GTest::gtest_main PkgConfig::SDLMIXER PkgConfig::SDL)
target_compile_definitions(sounds_test PRIVATE PAXGEN_PATH="$<TARGET_FILE:paxgen>")
add_dependencies(sounds_test gamedata)
add_test(NAME sounds_test COMMAND sounds_test)
set_tests_properties(sounds_test PROPERTIES WORKING_DIRECTORY ${PAX_GAME_DIR}
  ENVIRONMENT "SDL_AUDIODRIVER=dummy")

add_test(NAME check_sounds COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/check_sounds.sh ${PAX_GAME_DIR})
