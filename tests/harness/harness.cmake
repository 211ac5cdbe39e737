# The whole-program harness and the tests that run the real binary: the preloaded harness
# library, the test-side helpers (runner and screen checks), the shell screen checker, and
# the whole-program and sound-capture tests. The bots it loads are tests/bots'.
set(H ${PAX_TESTS_DIR}/harness)

# Preloaded into paxteron; it links SDL for its own calls and only needs SDL_mixer's header.
add_library(paxharness SHARED ${H}/harness.cpp)
target_include_directories(paxharness PRIVATE ${SDLMIXER_INCLUDE_DIRS})
target_link_libraries(paxharness PRIVATE PkgConfig::SDL ${CMAKE_DL_LIBS} pthread)

# Test-side helpers: run the game, read back its trace and logs, check saved frames.
add_library(paxrun STATIC ${H}/runner.cpp ${H}/screen.cpp)
target_include_directories(paxrun PUBLIC ${H})
target_link_libraries(paxrun PUBLIC PkgConfig::SDL)
target_compile_definitions(paxrun PRIVATE
  PAX_GAME_DIR="${PAX_GAME_DIR}"
  PAX_GAME_BINARY="$<TARGET_FILE:paxteron>"
  PAX_HARNESS_LIB="$<TARGET_FILE:paxharness>"
  PAX_LSAN_SUPPRESSIONS="${H}/lsan.supp")
add_dependencies(paxrun paxteron paxharness gamedata)

add_executable(paxshot ${H}/paxshot.cpp)
target_link_libraries(paxshot PRIVATE paxrun)

# pax_program_test(NAME source...): a GoogleTest binary that runs the real game.
function(pax_program_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE paxrun GTest::gtest GTest::gtest_main)
  add_dependencies(${name} paxprobebot)
  target_compile_definitions(${name} PRIVATE PAX_PROBE_BOT="$<TARGET_FILE:paxprobebot>")
  add_test(NAME ${name} COMMAND ${name})
  pax_guard(${name} 300)
endfunction()

pax_program_test(wholeprogram_test ${CMAKE_CURRENT_LIST_DIR}/wholeprogram_test.cpp)
# It asks SDL_mixer itself for the error text the game should print for a missing module.
target_link_libraries(wholeprogram_test PRIVATE PkgConfig::SDLMIXER pthread)
add_dependencies(wholeprogram_test paxstatebot)
target_compile_definitions(wholeprogram_test PRIVATE PAX_STATE_BOT="$<TARGET_FILE:paxstatebot>")
pax_program_test(sound_capture_test ${CMAKE_CURRENT_LIST_DIR}/sound_capture_test.cpp)

