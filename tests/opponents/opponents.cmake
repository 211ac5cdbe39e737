# Opponents and particles: the particle pool, the henchmen's steering, the henchmen and the boss.
pax_unit_test(particle_test ${CMAKE_CURRENT_LIST_DIR}/particle_test.cpp)
pax_unit_test(opponents_test ${CMAKE_CURRENT_LIST_DIR}/opponents_test.cpp)

# The particle cases once more with the movement and plotting on the floats' bits, as the
# console (no floating-point unit) runs them; the build machine's default is the floating point.
add_test(NAME particle_bits_test COMMAND particle_test)
set_tests_properties(particle_bits_test PROPERTIES WORKING_DIRECTORY ${PAX_GAME_DIR} LABELS unit
  ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;PAXTERON_SCALE=;PAXTERON_FULLSCREEN=;PAX_TEST_PARTICLES_ON_BITS=1")
