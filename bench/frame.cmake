# The play frame on the real surfaces and pictures: its time, its instructions split into SDL's
# blits and the game's own work, the worst frame, and the whole program's start-up, CPU use and
# peak memory.
#
#   frame_bench                  Google Benchmark of the typical and the worst frame
#   frame_instructions           the frames for callgrind (bench/callgrind.sh counts them); the
#                                tests check its scenes (tests/scenes)
#   frame_callgrind (target)     runs bench/callgrind.sh: frame split, worst frame, start-up
#   runstat                      runs a program; CPU use over a window, peak resident memory
#   sdl_baseline                 SDL and SDL_mixer started as the game starts them, nothing loaded
#   memory_bot                   harness bot that takes the game through all it holds in memory
#   frame_runtime (target)       runs bench/runtime.sh: CPU use in play, peak memory of a game
set(PAX_SCENE ${CMAKE_CURRENT_SOURCE_DIR}/frame_scene.cpp ${PROJECT_SOURCE_DIR}/tests/support/fixture.cpp)

# pax_scene_program(NAME target): the scene's sources and the ready folder for a frame program.
function(pax_scene_program name)
  target_sources(${name} PRIVATE ${PAX_SCENE})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE PAX_GAME_DIR="${PAX_GAME_DIR}")
  # As in the game binary: SDL's own calls to the display wrapper's names must reach it.
  set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  add_dependencies(${name} gamedata)
endfunction()

pax_benchmark(frame_bench ${CMAKE_CURRENT_SOURCE_DIR}/frame_bench.cpp)
pax_scene_program(frame_bench)

add_executable(frame_instructions ${CMAKE_CURRENT_SOURCE_DIR}/frame_instructions.cpp)
target_link_libraries(frame_instructions PRIVATE paxcore)
pax_scene_program(frame_instructions)

find_program(PAX_VALGRIND valgrind)
if(PAX_VALGRIND)
  add_custom_target(frame_callgrind
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/callgrind.sh ${CMAKE_BINARY_DIR}
    DEPENDS frame_instructions paxteron gamedata
    VERBATIM
    USES_TERMINAL)
endif()

add_executable(runstat ${CMAKE_CURRENT_SOURCE_DIR}/runstat.cpp)
add_executable(sdl_baseline ${CMAKE_CURRENT_SOURCE_DIR}/sdl_baseline.cpp)
target_link_libraries(sdl_baseline PRIVATE PkgConfig::SDLMIXER PkgConfig::SDL)

# The runtime measurements run the real binary under the whole-program harness (tests/harness),
# which the tests' build makes; the bot is tests/bots'.
if(PAX_TESTS)
  add_library(memory_bot MODULE ${PROJECT_SOURCE_DIR}/tests/bots/memory_bot.cpp)
  target_include_directories(memory_bot PRIVATE ${PROJECT_SOURCE_DIR}/tests/harness)
  target_link_libraries(memory_bot PRIVATE PkgConfig::SDL)
  add_custom_target(frame_runtime
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/runtime.sh ${CMAKE_BINARY_DIR}
    DEPENDS runstat sdl_baseline memory_bot paxharness paxteron gamedata
    VERBATIM
    USES_TERMINAL)
endif()

