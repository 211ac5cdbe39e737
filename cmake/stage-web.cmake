# stage-web.cmake — the game as a web page: Debian's SDL 1.2, SDL_mixer and libmikmod compiled
# to WebAssembly with emscripten, the game's own sources unchanged, proven in headless Chromium.
#
#   cmake --preset web && cmake --build --preset web && ctest --preset web
#
# Into the stage folder (build-web/):
#   libs/     SDL 1.2.15 with the page's drivers, libmikmod and SDL_mixer (cmake/libraries.cmake's
#             web rows, platform/web/libraries), and libpaxrt: the desktop C library's rand()
#             sequence and glibc's own sin, cos and sincos (platform/static/runtime), from the
#             source package of the build machine's glibc, so that the page draws the same
#             levels and moves the particles by the same bits as the desktop
#   game/     the game built against them (cmake/web.cmake, platform/web/CMakeLists.txt), with
#             the test variant in game/tests/ (tests/web/CMakeLists.txt)
#   site/     the page as published, only what it loads: index.html and its scripts (the
#             loader, the sound, the inputs), the
#             program (paxteron.js, paxteron.wasm, paxteron.data: the pictures and sounds) as
#             is and gzip-compressed, the manifest, its icons and the service worker
#   paxteron-web.zip   site/ with index.html at its root; paxteron.html, the single-file page
#   the test variant's page harness.html with paxteron-harness.js, .wasm and .data (and .gz)
# and the page's checks as ctest tests (tests/web/checks.cmake), labelled web.
# The data generator and the native reference runs come from PAX_NATIVE_BUILD (a native build
# with the tests, ./test.sh passes build/), or from a native build made here in host/.
include(${CMAKE_CURRENT_LIST_DIR}/superbuild.cmake)

# emscripten, dpkg-dev and patch for the build, Chromium, node and npm for the checks (node's
# own packages when Debian's are not what gives the commands).
execute_process(COMMAND bash -c "source \"$0/scripts/setup.sh\" && pax_require emscripten dpkg-dev patch chromium &&
                                 { command -v node >/dev/null || pax_require nodejs; } &&
                                 { command -v npm >/dev/null || pax_require npm; }"
                        ${PROJECT_SOURCE_DIR} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the web stage lacks Debian packages (above)")
endif()

set(PAX_WEB_LIBS ${CMAKE_BINARY_DIR}/libs)
pax_libraries(TARGET web PREFIX ${PAX_WEB_LIBS})
# glibc's sin and cos come from the build machine's own version, the one the desktop runs.
execute_process(COMMAND dpkg-query -W -f=\${Version} libc6 OUTPUT_VARIABLE pax_glibc_version
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the version of the build machine's glibc (libc6) is unknown")
endif()
pax_cmake_library(web-paxrt PACKAGE glibc VERSION ${pax_glibc_version} TARGET web PREFIX ${PAX_WEB_LIBS}
  PROJECT ${PROJECT_SOURCE_DIR}/platform/web/libraries
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_CURRENT_LIST_DIR}/web.cmake -DCMAKE_BUILD_TYPE=
             -DPAX_LIBRARY=paxrt -DPAX_WERROR=${PAX_WERROR})

# The checks run the native harness, its trace bot and libm_check beside the page.
pax_host_paxgen(TARGETS paxteron gamedata paxharness paxtracebot libm_check)
pax_inner_build(game TOOLCHAIN ${CMAKE_CURRENT_LIST_DIR}/web.cmake
  DEPENDS pax_libraries_web web-paxrt pax_host
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DPAX_WEB_LIBS=${PAX_WEB_LIBS} -DPAX_HOST_PAXGEN=${PAX_HOST_PAXGEN}
             -DPAX_TESTS=OFF -DPAX_BENCH=OFF)

# The page, assembled in the stage folder. site/ holds what the page loads and nothing else
# (platform/web/site.mjs), paxteron-web.zip holds site/ with index.html at its root, and
# paxteron.html is the single-file page. The test variant's page, harness.html, is the same
# page loading the harness-linked program, which takes its settings from the test
# (window.paxTestSetup); it and its program's files (compressed too) stay in the stage folder.
set(pax_page_html ${PROJECT_SOURCE_DIR}/platform/web/index.html)
file(READ ${pax_page_html} page)
set(program "<script id=\"program\" src=\"loader.js\" data-program=\"paxteron\"")
string(REPLACE "${program}" "<script id=\"program\" src=\"loader.js\" data-program=\"paxteron-harness\" data-settings=\"test\"" harness "${page}")
if(harness STREQUAL page)
  message(FATAL_ERROR "${pax_page_html} loads no ${program}>: harness.html would name no test program")
endif()
file(WRITE ${CMAKE_BINARY_DIR}/harness.html "${harness}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pax_page_html})
file(GLOB pax_page_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/web/*.js
     ${PROJECT_SOURCE_DIR}/platform/web/*.mjs ${PROJECT_SOURCE_DIR}/platform/web/manifest.webmanifest)
set(G ${CMAKE_BINARY_DIR}/game)
set(pax_harness_files ${G}/tests/paxteron-harness.js ${G}/tests/paxteron-harness.wasm ${G}/tests/paxteron-harness.data)
set(pax_site_zip ${CMAKE_BINARY_DIR}/paxteron-web.zip)
add_custom_target(page ALL
  COMMAND node ${PROJECT_SOURCE_DIR}/platform/web/site.mjs site ${CMAKE_BINARY_DIR}/site
          ${PROJECT_SOURCE_DIR}/platform/web ${G}/web ${G}/icons ${CMAKE_BINARY_DIR}/paxteron.html
  COMMAND ${CMAKE_COMMAND} -E rm -f ${pax_site_zip}
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/site
          ${CMAKE_COMMAND} -E tar cf ${pax_site_zip} --format=zip --mtime=1970-01-01 --files-from=${CMAKE_BINARY_DIR}/site-files.txt
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${pax_harness_files} ${CMAKE_BINARY_DIR}
  COMMAND node ${PROJECT_SOURCE_DIR}/platform/web/site.mjs gzip
          ${CMAKE_BINARY_DIR}/paxteron-harness.js ${CMAKE_BINARY_DIR}/paxteron-harness.wasm ${CMAKE_BINARY_DIR}/paxteron-harness.data
  DEPENDS ${pax_page_html} ${pax_page_sources}
  COMMENT "The page in ${CMAKE_BINARY_DIR}/site, paxteron-web.zip and paxteron.html" VERBATIM)
add_dependencies(page game)

# The game's build for the page runs no tests of its own: the guards tests/guard_report.sh
# reads are the stage's checks' (pax_inner_build links the inner build's list there).
file(REMOVE ${CMAKE_BINARY_DIR}/guards.txt)
include(${PROJECT_SOURCE_DIR}/tests/web/checks.cmake)
