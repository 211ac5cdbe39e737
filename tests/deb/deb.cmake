# The Debian package: scripts/deb.sh builds it from the source tree (compiling the game once
# more), and the test checks its layout, runs its launcher from a scratch root and runs lintian.
# It builds for this machine only, so a cross build does not repeat it.
if(NOT CMAKE_CROSSCOMPILING)
  add_test(NAME deb_test
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/deb_test.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}
            ${PAX_GAME_DIR} ${PAX_ICON_DIR} $<TARGET_FILE:paxharness> $<TARGET_FILE:paxshot>)
  set_tests_properties(deb_test PROPERTIES SKIP_RETURN_CODE 77)
  # About 20 s here (the package build 12 s of it, parallel=8): the guard allows thirty times that.
  pax_guard(deb_test 600)
endif()
