# Game flow, title screen, text, sound and the display wrapper.
set(S ${CMAKE_CURRENT_SOURCE_DIR}/support)
pax_unit_test(input_test ${CMAKE_CURRENT_SOURCE_DIR}/input_test.cpp ${S}/virtual_clock.cpp ${S}/mixer_log.cpp)
pax_unit_test(main_test ${CMAKE_CURRENT_SOURCE_DIR}/main_test.cpp ${S}/virtual_clock.cpp)
pax_unit_test(sound_test ${CMAKE_CURRENT_SOURCE_DIR}/sound_test.cpp ${S}/mixer_log.cpp)
pax_unit_test(wrapper_test ${CMAKE_CURRENT_SOURCE_DIR}/wrapper_test.cpp)
pax_unit_test(title_test ${CMAKE_CURRENT_SOURCE_DIR}/title_test.cpp ${S}/virtual_clock.cpp ${S}/blit_log.cpp)
