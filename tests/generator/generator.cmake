# generator.cmake — the generator writes the same bytes however it is built. Its output is the
# game's data, so a build with other optimisation, with the sanitizers or for the console's CPU
# must not change one byte of it: each test builds paxgen once more in a folder of its own under
# generator/ (Debug at -O0, Release at -O3, and this build's type with AddressSanitizer and
# UndefinedBehaviorSanitizer) and compares everything it writes with this build's ready folder
# and icons (generator_bytes.sh). A cross build compares the target's own paxgen, run under the
# emulator, with the data its build machine's paxgen wrote.
set(pax_generator_script ${CMAKE_CURRENT_LIST_DIR}/generator_bytes.sh)

if(CMAKE_CROSSCOMPILING)
  if(TARGET paxgen_target AND CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME generator_bytes_target
      COMMAND bash ${pax_generator_script} run ${CMAKE_BINARY_DIR}/generator/target
              ${PAX_GAME_DIR} ${PAX_ICON_DIR} ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:paxgen_target>)
    # One emulated run of the generator: a few seconds here, 20 s at most on a slow machine.
    pax_guard(generator_bytes_target 60)
  endif()
else()
  # The compiler and flags of this build, so that only the type and the sanitizers differ.
  set(pax_generator_common -DPAX_TESTS=OFF -DPAX_BENCH=OFF
      -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER} "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}")
  if(CMAKE_BUILD_TYPE)
    set(pax_generator_type ${CMAKE_BUILD_TYPE})
  else()
    set(pax_generator_type RelWithDebInfo)
  endif()
  set(pax_generator_variants
      "debug|-DCMAKE_BUILD_TYPE=Debug"
      "release|-DCMAKE_BUILD_TYPE=Release"
      "sanitize|-DCMAKE_BUILD_TYPE=${pax_generator_type}|-DPAX_SANITIZE=ON")
  foreach(variant ${pax_generator_variants})
    string(REPLACE "|" ";" variant "${variant}")
    list(GET variant 0 name)
    list(REMOVE_AT variant 0)
    add_test(NAME generator_bytes_${name}
      COMMAND bash ${pax_generator_script} build ${CMAKE_BINARY_DIR}/generator/${name}
              ${PAX_GAME_DIR} ${PAX_ICON_DIR} ${PROJECT_SOURCE_DIR} ${pax_generator_common} ${variant})
    # Configuring and compiling the generator takes 5 s here, a sanitized run 10 s more; a
    # loaded slow machine may take ten times that.
    pax_guard(generator_bytes_${name} 300)
  endforeach()
endif()
