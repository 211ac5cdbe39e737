# The generator's pictures: every file loads through SDL at its size with its key only where
# transparency is meant, two runs write the same bytes, the BMP and PNG writers round-trip, and
# the desktop icons are the marker at each size.
# A plain GoogleTest binary of its own: it tests the generator's output, not the game's code.
add_executable(pictures_test ${CMAKE_CURRENT_LIST_DIR}/pictures_test.cpp)
target_link_libraries(pictures_test PRIVATE paxformats PkgConfig::SDL GTest::gtest_main)
target_compile_definitions(pictures_test PRIVATE PAXGEN_PATH="$<TARGET_FILE:paxgen>"
  PAX_ICON_DIR="${PAX_ICON_DIR}")
add_dependencies(pictures_test gamedata icons)
add_test(NAME pictures_test COMMAND pictures_test)
set_tests_properties(pictures_test PROPERTIES WORKING_DIRECTORY ${PAX_GAME_DIR} LABELS unit
  ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
# Two whole runs of the generator, which a sanitized build on a slowed machine takes 20 s for.
pax_guard(pictures_test 300)
