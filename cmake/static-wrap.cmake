# static-wrap.cmake — the display wrapper in a program linked static (the device's, the web
# page's), where no dynamic linker finds SDL's own functions behind the wrapper's.
#
# pax_wrap_display_wrapper(): compiles src/sdlwrapper.cpp with its five SDL names renamed to
# __wrap_<name>, so that the linker's --wrap binds every call of the game and of SDL itself to
# the wrapper while SDL's own function stays reachable as __real_<name>; the program then links
# platform/static/static_symbols.cpp, whose dlsym answers the wrapper's look-ups with those.
# Sets pax_renames (the compile definitions) and PAX_DISPLAY_LINK_OPTIONS (the --wrap options).
set(PAX_DISPLAY_WRAPPED SDL_SetVideoMode SDL_Flip SDL_FreeSurface SDL_DisplayFormat SDL_UpperBlit)

macro(pax_wrap_display_wrapper)
  set(pax_renames "")
  set(PAX_DISPLAY_LINK_OPTIONS "")
  foreach(name ${PAX_DISPLAY_WRAPPED})
    list(APPEND pax_renames "${name}=__wrap_${name}")
    list(APPEND PAX_DISPLAY_LINK_OPTIONS "-Wl,--wrap=${name}")
  endforeach()
  set_source_files_properties(${PROJECT_SOURCE_DIR}/src/sdlwrapper.cpp DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES COMPILE_DEFINITIONS "${pax_renames}")
endmacro()
