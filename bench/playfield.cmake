# The flood fill and the area claim: time beside OpenCV's fill, and the instructions of the worst
# claim counted by callgrind.
#
#   fill_bench                   Google Benchmark; prints the ratios to OpenCV and to a plain pass
#   fill_instructions            one worst claim; run under callgrind by the target below
#   fill_callgrind (target)      builds and runs fill_instructions under valgrind --tool=callgrind

pax_benchmark(fill_bench ${CMAKE_CURRENT_SOURCE_DIR}/fill_bench.cpp)

# OpenCV is only a yardstick for the benchmark. Debian's libopencv-imgproc-dev ships the headers
# and libraries without OpenCV's CMake package (that comes with the much larger libopencv-dev),
# so the libraries are also looked for directly.
find_package(OpenCV QUIET COMPONENTS core imgproc)
if(OpenCV_FOUND)
  target_include_directories(fill_bench PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(fill_bench PRIVATE ${OpenCV_LIBS})
  target_compile_definitions(fill_bench PRIVATE PAX_HAVE_OPENCV=1)
else()
  find_path(PAX_OPENCV_INCLUDE opencv2/imgproc.hpp PATH_SUFFIXES opencv4)
  find_library(PAX_OPENCV_CORE opencv_core)
  find_library(PAX_OPENCV_IMGPROC opencv_imgproc)
  if(PAX_OPENCV_INCLUDE AND PAX_OPENCV_CORE AND PAX_OPENCV_IMGPROC)
    target_include_directories(fill_bench PRIVATE ${PAX_OPENCV_INCLUDE})
    target_link_libraries(fill_bench PRIVATE ${PAX_OPENCV_IMGPROC} ${PAX_OPENCV_CORE})
    target_compile_definitions(fill_bench PRIVATE PAX_HAVE_OPENCV=1)
  else()
    message(STATUS "OpenCV not found: fill_bench runs without the cv::floodFill comparison")
  endif()
endif()

add_executable(fill_instructions ${CMAKE_CURRENT_SOURCE_DIR}/fill_instructions.cpp)
target_link_libraries(fill_instructions PRIVATE paxcore)

find_program(PAX_VALGRIND valgrind)
if(PAX_VALGRIND)
  # Counts only what runs inside Fill and what it calls: collection is off at start and is
  # toggled on while Fill runs.
  set(out ${CMAKE_CURRENT_BINARY_DIR}/fill.callgrind.out)
  add_custom_target(fill_callgrind
    COMMAND ${PAX_VALGRIND} --tool=callgrind --collect-atstart=no --toggle-collect=Fill*
            --callgrind-out-file=${out} $<TARGET_FILE:fill_instructions>
    COMMAND sh -c "awk '/^(summary|totals):/ { n = $2 } END { printf \"worst claim: %d instructions in Fill (goal <= 1000000): %s\\n\", n, (n > 0 && n <= 1000000) ? \"met\" : \"NOT met\" }' ${out}"
    DEPENDS fill_instructions
    VERBATIM
    USES_TERMINAL)
endif()
