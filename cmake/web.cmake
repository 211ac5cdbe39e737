# web.cmake — toolchain file for the web page: WebAssembly with Debian's emscripten. The page's
# libraries (platform/web/libraries) and the game (cmake/stage-web.cmake) are built with it.
#
#   PAX_WEB_LIBS  the libraries' folder: SDL with the page's drivers, SDL_mixer, libmikmod and
#                 libpaxrt, with their pkg-config files in lib/pkgconfig. When set, this build is
#                 the game's, and platform/web/CMakeLists.txt, the game's layer for the page, is
#                 built.
#
# emscripten from Debian works offline with settings of its own: NODE_PATH for Debian's
# JavaScript modules (acorn, which the linker runs under node), and no sanity check, which would
# write into the package's frozen cache. Every compile and link gets them through the launchers
# below, whoever runs the build.

include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

set(pax_emcc_env ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs EMCC_SKIP_SANITY_CHECK=1)
set(ENV{NODE_PATH} /usr/share/nodejs)
set(ENV{EMCC_SKIP_SANITY_CHECK} 1)
foreach(lang C CXX)
  set(CMAKE_${lang}_COMPILER_LAUNCHER ${pax_emcc_env})
  set(CMAKE_${lang}_LINKER_LAUNCHER ${pax_emcc_env})
endforeach()

# No include path to emscripten's own JavaScript SDL, whose headers would shadow the real ones.
set(CMAKE_C_FLAGS_INIT "-sUSE_SDL=0")
set(CMAKE_CXX_FLAGS_INIT "-sUSE_SDL=0")

set(PAX_WEB_LIBS "" CACHE PATH "The page's libraries (cmake/stage-web.cmake builds them)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PAX_WEB_LIBS)
if(PAX_WEB_LIBS)
  if(NOT EXISTS "${PAX_WEB_LIBS}/lib/pkgconfig/sdl.pc")
    message(FATAL_ERROR "PAX_WEB_LIBS (${PAX_WEB_LIBS}) holds no libraries: build the web preset")
  endif()
  set(PAX_WEB ON)
  list(APPEND CMAKE_FIND_ROOT_PATH "${PAX_WEB_LIBS}")
  set(ENV{PKG_CONFIG_LIBDIR} "${PAX_WEB_LIBS}/lib/pkgconfig")
  unset(ENV{PKG_CONFIG_PATH})
  unset(ENV{PKG_CONFIG_SYSROOT_DIR})
endif()

# The program exports nothing by name: the display wrapper and the harness find their symbols
# through the tables of the static program (platform/static/static_symbols.cpp).
set(CMAKE_EXE_EXPORTS_C_FLAG "")
set(CMAKE_EXE_EXPORTS_CXX_FLAG "")
