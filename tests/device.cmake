# The device build's checks that run on this machine, and the native halves of the device
# stage's comparisons: the device runtime's rand() against the C library's own, and the
# programs whose output the device's rand(), software floating point and sin/cos must reproduce.
#
# The rand test links the C library's own rand(), not the scripted one of the unit tests.
add_executable(device_rand_test ${CMAKE_CURRENT_SOURCE_DIR}/device/rand_test.cpp)
target_link_libraries(device_rand_test PRIVATE GTest::gtest GTest::gtest_main pthread)
add_test(NAME device_rand_test COMMAND device_rand_test)
set_tests_properties(device_rand_test PROPERTIES LABELS unit)

add_executable(libm_check ${CMAKE_CURRENT_SOURCE_DIR}/device/libm_check.cpp)
add_executable(softfp_check ${CMAKE_CURRENT_SOURCE_DIR}/device/softfp_check.cpp)
add_executable(rand_check ${CMAKE_CURRENT_SOURCE_DIR}/device/rand_check.cpp)
