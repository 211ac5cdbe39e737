# toolchain.cmake — the web page: WebAssembly with Debian's emscripten, against the libraries
# scripts/web-build.sh builds from Debian's sources.
#
#   PAX_WEB_LIBS  the libraries' folder: SDL with the page's drivers, SDL_mixer, libmikmod and
#                 libpaxrt, with their pkg-config files in lib/pkgconfig
#
# The game's layer for the page is platform/web/CMakeLists.txt, built when this is set.

include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

set(PAX_WEB_LIBS "" CACHE PATH "The libraries made by scripts/web-build.sh")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PAX_WEB_LIBS)
if(NOT EXISTS "${PAX_WEB_LIBS}/lib/pkgconfig/sdl.pc")
  message(FATAL_ERROR "PAX_WEB_LIBS (${PAX_WEB_LIBS}) holds no libraries: run scripts/web-build.sh")
endif()
set(PAX_WEB ON)

# No include path to emscripten's own JavaScript SDL, whose headers would shadow the real ones.
set(CMAKE_C_FLAGS_INIT "-sUSE_SDL=0")
set(CMAKE_CXX_FLAGS_INIT "-sUSE_SDL=0")

list(APPEND CMAKE_FIND_ROOT_PATH "${PAX_WEB_LIBS}")
set(ENV{PKG_CONFIG_LIBDIR} "${PAX_WEB_LIBS}/lib/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})
unset(ENV{PKG_CONFIG_SYSROOT_DIR})

# The program exports nothing by name: the display wrapper and the harness find their symbols
# through the tables of the static program (platform/device/static_symbols.cpp).
set(CMAKE_EXE_EXPORTS_C_FLAG "")
set(CMAKE_EXE_EXPORTS_CXX_FLAG "")
