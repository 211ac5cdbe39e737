# Gamepads (PAXTERON_GAMEPAD): the mapping of hats, sticks and buttons onto the control flags,
# with joystick events pushed into SDL's queue, and a session played by pad that must trace
# exactly as the same session played by keys.
pax_unit_test(gamepad_test ${CMAKE_CURRENT_LIST_DIR}/gamepad_test.cpp)
pax_program_test(gamepad_program_test ${CMAKE_CURRENT_LIST_DIR}/gamepad_program_test.cpp)
