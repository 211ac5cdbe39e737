# checks.cmake — the web page's checks as tests of the web stage's folder (cmake/stage-web.cmake),
# labelled web. The native harness plays each session first (web_test.sh session NAME: its
# trace, its mixer log, its saved screens), then web_test.mjs runs the page's checks against
# them in headless Chromium (its header lists them) and prints the figures. puppeteer-core
# comes from npm (package.json), installed by the build into node/ beside the test module, from
# npm's own cache when it holds the version; Chromium is Debian's, found on PATH or named by
# PAX_CHROMIUM.
include(${PROJECT_SOURCE_DIR}/cmake/guards.cmake)
enable_testing()
set(W ${CMAKE_CURRENT_LIST_DIR})
set(N ${CMAKE_BINARY_DIR}/node)
set(RUNS ${CMAKE_BINARY_DIR}/runs)

# A module finds its packages beside itself: the test runs from node/.
add_custom_command(OUTPUT ${N}/node_modules/puppeteer-core/package.json
  COMMAND ${CMAKE_COMMAND} -E copy ${W}/package.json ${N}/package.json
  COMMAND npm install --prefer-offline --no-audit --no-fund --loglevel=error
  COMMAND ${CMAKE_COMMAND} -E touch ${N}/node_modules/puppeteer-core/package.json
  WORKING_DIRECTORY ${N} DEPENDS ${W}/package.json COMMENT "puppeteer-core from npm into ${N}" VERBATIM)
add_custom_command(OUTPUT ${N}/web_test.mjs
  COMMAND ${CMAKE_COMMAND} -E copy ${W}/web_test.mjs ${N}/web_test.mjs DEPENDS ${W}/web_test.mjs VERBATIM)
file(MAKE_DIRECTORY ${N})
add_custom_target(web_test_node ALL DEPENDS ${N}/node_modules/puppeteer-core/package.json ${N}/web_test.mjs)

# More of the game's state than the harness traces by default, as the console's comparison
# has; the native runs and the page's write the same columns.
set(pax_trace_extra "PAX_TRACE_EXTRA=playerdx:f playerdy:f bossdx:f bossdy:f backy:f henchChance Lvlhenchmen invinsibleUntil CUP CDOWN CLEFT CRIGHT CFIRE CQUIT")

add_test(NAME web_download COMMAND bash ${W}/web_test.sh download ${CMAKE_BINARY_DIR})
pax_guard(web_download 60)

# pax_web_check(NAME CHECK [SESSION]): web_test.mjs's CHECK as test web_NAME, after the native
# run of SESSION when it compares with one.
function(pax_web_check name check)
  add_test(NAME web_${name} COMMAND node ${N}/web_test.mjs ${CMAKE_BINARY_DIR} ${RUNS} ${PAX_HOST_NATIVE} ${check})
  set_tests_properties(web_${name} PROPERTIES ENVIRONMENT "${pax_trace_extra}")
  if(ARGC GREATER 2)
    set_tests_properties(web_${name} PROPERTIES FIXTURES_REQUIRED web_native_${ARGV2})
  endif()
  pax_guard(web_${name} 600)
endfunction()

pax_web_check(no_harness harness)
pax_web_check(libm libm)
pax_web_check(page page)
pax_web_check(keys keys)
# The page as published: its bytes on the wire from a plain static server, the single file and
# index.html from the disk, failed files, a visit without the network, the layout's scaling.
pax_web_check(wire wire)
pax_web_check(files files)
pax_web_check(offline offline)
pax_web_check(layout layout)
# The scripted session (the menu, a game, Escape, the title's Quit), the trace bot's random play
# and its levels won in a row.
foreach(session script play levels still)
  add_test(NAME web_native_${session} COMMAND bash ${W}/web_test.sh session ${session} ${RUNS} ${PAX_HOST_NATIVE})
  set_tests_properties(web_native_${session} PROPERTIES ENVIRONMENT "${pax_trace_extra}"
    FIXTURES_SETUP web_native_${session})
  pax_guard(web_native_${session} 300)
  if(NOT session STREQUAL still)
    pax_web_check(trace_${session} trace:${session} ${session})
  endif()
endforeach()
# The inputs beside the keyboard (platform/web/input.js) and the page hidden or in a frame.
pax_web_check(phone_portrait phone:portrait still)
pax_web_check(phone_landscape phone:landscape still)
pax_web_check(gamepad gamepad)
pax_web_check(stuck_keys stuck)
pax_web_check(hidden hidden script)
pax_web_check(embed embed)

pax_guard_rest(600)
get_property(pax_web_tests DIRECTORY PROPERTY TESTS)
set_tests_properties(${pax_web_tests} PROPERTIES LABELS web)
