# bots.cmake — the bots the whole-program harness loads into the real game (PAX_BOT, the hook of
# tests/harness/bot.h), all kept in this folder. The static test variants link the same sources
# instead (tests/device/static_bots.cmake); the memory measurement's bot is bench/frame.cmake's.

# A bot that only proves the bot hook: it reads globals and presses keys through the harness.
add_library(paxprobebot MODULE ${PAX_BOTS_DIR}/probe_bot.cpp)
target_include_directories(paxprobebot PRIVATE ${PAX_TESTS_DIR}/harness)
target_link_libraries(paxprobebot PRIVATE PkgConfig::SDL)

# The test player (player.cpp): the whole games and the game-over run of the play test let it
# play.
add_library(paxwholegamebot MODULE ${PAX_BOTS_DIR}/wholegame_bot.cpp ${PAX_BOTS_DIR}/player.cpp)
target_include_directories(paxwholegamebot PRIVATE ${CMAKE_SOURCE_DIR}/src ${PAX_TESTS_DIR}
                           ${SDL_INCLUDE_DIRS} ${SDLMIXER_INCLUDE_DIRS})

# The emulated handheld's state bot (its lines and its lock-step with the host), built here too
# so that the harness's tests hold its lock-step to its word.
add_library(paxstatebot MODULE ${PAX_BOTS_DIR}/state_bot.cpp)
target_include_directories(paxstatebot PRIVATE ${PAX_TESTS_DIR}/harness)
target_link_libraries(paxstatebot PRIVATE PkgConfig::SDL)

# The console build's trace comparison (tests/cross) plays its runs with this bot; every build
# makes it, so that a native build has its half.
add_library(paxtracebot MODULE ${PAX_BOTS_DIR}/trace_bot.cpp)
target_include_directories(paxtracebot PRIVATE ${PAX_TESTS_DIR}/harness)
target_link_libraries(paxtracebot PRIVATE PkgConfig::SDL)
