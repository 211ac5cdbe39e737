# The desktop window's converter: microseconds per flip at scales 1, 3 and 4 into 16-, 24- and
# 32-bit screens, for a whole picture and for a flip in play.
#
#   enlarge_bench          Google Benchmark of enlargePicture and enlargeChanges
#   desktop_runtime.sh     the real program's CPU use in play on Xvfb at 24 and 16 bits
pax_benchmark(enlarge_bench ${CMAKE_CURRENT_SOURCE_DIR}/enlarge_bench.cpp)
pax_scene_program(enlarge_bench)
