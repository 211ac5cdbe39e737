# The particle frame: 10000 live particles moved, faded, culled and plotted, as a share of 16 ms.
pax_benchmark(particle_bench ${CMAKE_CURRENT_SOURCE_DIR}/particle_bench.cpp)
