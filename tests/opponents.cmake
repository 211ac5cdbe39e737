# Opponents and particles: the particle pool, the henchmen's steering, the henchmen and the boss.
pax_unit_test(particle_test particle_test.cpp)
pax_unit_test(opponents_test opponents_test.cpp)
