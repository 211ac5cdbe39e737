# stage-fuzz.cmake — the data checks under libFuzzer (cmake --preset fuzz): SDL 1.2, libmikmod
# and SDL_mixer 1.2 built from Debian's sources with clang 14, AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer's coverage (build-fuzz/libraries/usr), then this tree
# built once more with clang and PAX_FUZZ against them (build-fuzz/target): the game's objects
# instrumented the same way, the fuzz targets (tests/fuzz) and their smoke tests, which ctest
# here runs. bench/fuzz.sh runs the same targets for longer.
include(${CMAKE_CURRENT_LIST_DIR}/superbuild.cmake)

# clang 14 and its sanitizer runtimes, installed as the other set-ups install what they need.
execute_process(COMMAND bash -c "source '${PROJECT_SOURCE_DIR}/scripts/setup.sh' && pax_require clang-14 libclang-rt-14-dev dpkg-dev"
                RESULT_VARIABLE pax_missing)
find_program(pax_clang clang++-14 NO_CACHE)
if(pax_missing OR NOT pax_clang)
  message(FATAL_ERROR "The fuzz stage needs clang-14 and libclang-rt-14-dev (Debian: apt-get install clang-14 libclang-rt-14-dev)")
endif()

set(pax_prefix ${CMAKE_BINARY_DIR}/libraries/usr)
pax_libraries(TARGET fuzz PREFIX ${pax_prefix})
pax_inner_build(target DEPENDS pax_libraries_fuzz
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${pax_clang} -DPAX_FUZZ=ON -DPAX_TESTS=OFF -DPAX_BENCH=OFF
             -DCMAKE_PREFIX_PATH=${pax_prefix} -DCMAKE_BUILD_RPATH=${pax_prefix}/lib)
