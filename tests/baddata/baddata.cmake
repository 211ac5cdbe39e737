# Damaged data: the real game with every picture and sound missing, empty, truncated, undersized
# or in another format. A GoogleTest binary that runs the real game, as pax_program_test's, with
# a longer guard and the test player rather than the probe.
add_executable(baddata_test ${CMAKE_CURRENT_LIST_DIR}/baddata_test.cpp)
target_link_libraries(baddata_test PRIVATE paxrun GTest::gtest GTest::gtest_main)
target_include_directories(baddata_test PRIVATE ${PROJECT_SOURCE_DIR}/tools)
add_dependencies(baddata_test paxwholegamebot)
target_compile_definitions(baddata_test PRIVATE PAX_GAME_BOT="$<TARGET_FILE:paxwholegamebot>")
add_test(NAME baddata_test COMMAND baddata_test)
# Labelled unit as well, so that the sanitizer pass of test.sh runs the sanitized game with the
# damaged data too.
set_tests_properties(baddata_test PROPERTIES LABELS "unit;baddata")
pax_guard(baddata_test 600)

# The checks themselves, over bytes, run from the ready folder for the game's own files.
pax_unit_test(datacheck_test ${CMAKE_CURRENT_LIST_DIR}/datacheck_test.cpp)

# The preloaded open() of the exchanged-file runs: it swaps a data file the moment the game has
# opened it.
add_library(paxswapopen SHARED ${CMAKE_CURRENT_LIST_DIR}/swap_open.cpp)
target_link_libraries(paxswapopen PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(baddata_test paxswapopen paxharness)
target_compile_definitions(baddata_test PRIVATE PAX_SWAP_LIB="$<TARGET_FILE:paxswapopen>"
  PAX_HARNESS_LIB="$<TARGET_FILE:paxharness>")
