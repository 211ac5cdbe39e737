# The console package: cmake --install and cpack give the folder paxteron/ (binary, launchers,
# gfx/, sound/), and its launcher starts the game from that folder.
if(CMAKE_CROSSCOMPILING)
  set(PAX_PACKAGE_CROSS cross)
endif()
add_test(NAME package_test
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/package_test.sh ${CMAKE_BINARY_DIR} ${PAX_GAME_DIR}
          ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND} $<TARGET_FILE:paxgen> ${PAX_PACKAGE_CROSS})
pax_guard(package_test 120)
