# The real binary played through its states: level start, play, a claim, back to the title.
pax_program_test(play_program_test ${CMAKE_CURRENT_SOURCE_DIR}/play_program_test.cpp)
