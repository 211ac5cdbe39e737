# Game flow, title screen, text, sound and the display wrapper.
set(S ${PAX_SUPPORT_DIR})
pax_unit_test(input_test ${CMAKE_CURRENT_LIST_DIR}/input_test.cpp ${S}/virtual_clock.cpp ${S}/mixer_log.cpp)
pax_unit_test(main_test ${CMAKE_CURRENT_LIST_DIR}/main_test.cpp ${S}/virtual_clock.cpp)
pax_unit_test(sound_test ${CMAKE_CURRENT_LIST_DIR}/sound_test.cpp ${S}/mixer_log.cpp)
pax_unit_test(wrapper_test ${CMAKE_CURRENT_LIST_DIR}/wrapper_test.cpp)
pax_unit_test(keyed_blit_test ${CMAKE_CURRENT_LIST_DIR}/keyed_blit_test.cpp)
# A fake of SDL's own SDL_SetVideoMode that can refuse a mode, linked ahead of SDL so that the
# wrapper's look-up of SDL's function finds it first.
add_library(paxrefusingmode SHARED ${S}/refusing_mode.cpp)
target_link_libraries(paxrefusingmode PRIVATE PkgConfig::SDL ${CMAKE_DL_LIBS})
add_dependencies(wrapper_test paxrefusingmode)
target_link_options(wrapper_test PRIVATE -Wl,--no-as-needed $<TARGET_FILE:paxrefusingmode> -Wl,--as-needed
  -Wl,-rpath,$<TARGET_FILE_DIR:paxrefusingmode>)
pax_unit_test(title_test ${CMAKE_CURRENT_LIST_DIR}/title_test.cpp ${S}/virtual_clock.cpp ${S}/blit_log.cpp)
