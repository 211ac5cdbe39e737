# superbuild.cmake — what every stage file (cmake/stage-NAME.cmake) builds with: Debian's
# source packages, the libraries made from them by one recipe (cmake/libraries.cmake), the
# build machine's data generator, and this source tree built once more for the stage's machine
# with its tests in the stage folder's ctest run.
include_guard(GLOBAL)
include(ExternalProject)

# The one cap on build jobs, for every library and inner build of the stage.
cmake_host_system_information(RESULT pax_cores QUERY NUMBER_OF_LOGICAL_CORES)
if(pax_cores GREATER 8)
  set(pax_cores 8)
endif()
set(PAX_JOBS ${pax_cores} CACHE STRING "Build jobs of every library and inner build (default: the processors, at most 8)")
option(PAX_WERROR "Fail the build on any compiler warning" OFF)
set(PAX_SUPERBUILD_DIR ${CMAKE_CURRENT_LIST_DIR})
# The stage folder's ctest runs the inner builds' tests (pax_inner_build).
enable_testing()

# pax_debian_source(NAME PACKAGE pkg [VERSION v]): sets NAME_DOWNLOAD to the ExternalProject
# arguments that fetch the Debian source package (scripts/deb-source.sh) and unpack it into
# the project's source folder: ExternalProject_Add(NAME ${NAME_DOWNLOAD} ...).
function(pax_debian_source name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PACKAGE;VERSION" "")
  if(NOT arg_PACKAGE)
    message(FATAL_ERROR "pax_debian_source(${name}): no PACKAGE")
  endif()
  set(wanted ${arg_PACKAGE})
  if(arg_VERSION)
    set(wanted ${arg_PACKAGE}=${arg_VERSION})
  endif()
  set(${name}_DOWNLOAD
      DOWNLOAD_COMMAND bash ${PAX_SUPERBUILD_DIR}/../scripts/deb-source.sh ${wanted} <SOURCE_DIR>
      LOG_DOWNLOAD ON PARENT_SCOPE)
endfunction()

# pax_library_source(NAME PACKAGE pkg [VERSION v] TARGET t PREFIX dir [PATCH file]): sets
# NAME_SOURCE to the ExternalProject arguments every library of the stages shares: its Debian
# source package unpacked into libraries/TARGET/NAME, with PATCH applied (patch -p1) where there
# is one, installed into PREFIX. pax_library_source_afresh(NAME FILE) after ExternalProject_Add:
# a changed patch unpacks the source afresh before it applies.
function(pax_library_source name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PACKAGE;VERSION;TARGET;PREFIX;PATCH" "")
  pax_debian_source(${name} PACKAGE ${arg_PACKAGE} VERSION "${arg_VERSION}")
  set(patch "")
  if(arg_PATCH)
    set(patch PATCH_COMMAND patch -p1 -i ${arg_PATCH} LOG_PATCH ON)
  endif()
  set(${name}_SOURCE ${${name}_DOWNLOAD} ${patch}
      PREFIX ${CMAKE_BINARY_DIR}/libraries/${arg_TARGET}
      SOURCE_DIR ${CMAKE_BINARY_DIR}/libraries/${arg_TARGET}/${name}
      INSTALL_DIR ${arg_PREFIX} PARENT_SCOPE)
endfunction()

function(pax_library_source_afresh name file)
  if(file)
    ExternalProject_Add_StepDependencies(${name} download ${file})
  endif()
endfunction()

# pax_autoconf_library(NAME PACKAGE pkg [VERSION v] PREFIX dir [TARGET t] [PATCH file]
#                      [ENV var=value...] [OPTIONS configure options...] [AFTER COMMAND ...]
#                      [DEPENDS targets...]):
# one library from its Debian source package (with PATCH applied, patch -p1), built in its own
# tree by its own configure with the environment ENV, installed into PREFIX; AFTER holds more
# commands after make install (each led by COMMAND, run in the source tree). <INSTALL_DIR> in
# ENV, OPTIONS and AFTER is PREFIX. Every step is logged; a failing one shows its log.
function(pax_autoconf_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PACKAGE;VERSION;TARGET;PREFIX;PATCH" "ENV;OPTIONS;AFTER;DEPENDS")
  if(NOT arg_PACKAGE OR NOT arg_PREFIX)
    message(FATAL_ERROR "pax_autoconf_library(${name}): PACKAGE and PREFIX are needed")
  endif()
  pax_library_source(${name} PACKAGE ${arg_PACKAGE} VERSION "${arg_VERSION}" TARGET ${arg_TARGET}
    PREFIX ${arg_PREFIX} PATCH "${arg_PATCH}")
  ExternalProject_Add(${name}
    ${${name}_SOURCE}
    BUILD_IN_SOURCE ON
    CONFIGURE_COMMAND ${CMAKE_COMMAND} -E env ${arg_ENV} ./configure --prefix=<INSTALL_DIR> ${arg_OPTIONS}
    # The build follows a configure only, and a configure again (other options or compile
    # flags) leaves the objects of the last one newer than their sources: make would keep them.
    BUILD_COMMAND ${CMAKE_COMMAND} -E env ${arg_ENV} make clean
      COMMAND ${CMAKE_COMMAND} -E env ${arg_ENV} make -j${PAX_JOBS}
    INSTALL_COMMAND make install ${arg_AFTER}
    DEPENDS ${arg_DEPENDS}
    LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)
  pax_library_source_afresh(${name} "${arg_PATCH}")
endfunction()

# pax_cmake_library(NAME PACKAGE pkg [VERSION v] PREFIX dir [TARGET t] PROJECT dir [PATCH file]
#                   [CMAKE_ARGS args...] [DEPENDS targets...]): one library from its Debian source
# package, built not by its own build system but by the CMake project in PROJECT, which gets
# the unpacked tree (with PATCH applied, patch -p1) as PAX_LIBRARY_SOURCE and installs into
# PREFIX. Logged as pax_autoconf_library's steps are.
function(pax_cmake_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PACKAGE;VERSION;TARGET;PREFIX;PROJECT;PATCH" "CMAKE_ARGS;DEPENDS")
  if(NOT arg_PACKAGE OR NOT arg_PREFIX OR NOT arg_PROJECT)
    message(FATAL_ERROR "pax_cmake_library(${name}): PACKAGE, PREFIX and PROJECT are needed")
  endif()
  pax_library_source(${name} PACKAGE ${arg_PACKAGE} VERSION "${arg_VERSION}" TARGET ${arg_TARGET}
    PREFIX ${arg_PREFIX} PATCH "${arg_PATCH}")
  ExternalProject_Add(${name}
    ${${name}_SOURCE}
    BINARY_DIR ${CMAKE_BINARY_DIR}/libraries/${arg_TARGET}/${name}-build
    CONFIGURE_COMMAND ${CMAKE_COMMAND} -S ${arg_PROJECT} -B <BINARY_DIR> -G ${CMAKE_GENERATOR}
      -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR> -DPAX_LIBRARY_SOURCE=<SOURCE_DIR> ${arg_CMAKE_ARGS}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> -j ${PAX_JOBS}
    INSTALL_COMMAND ${CMAKE_COMMAND} --install <BINARY_DIR>
    BUILD_ALWAYS ON
    DEPENDS ${arg_DEPENDS}
    LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)
  pax_library_source_afresh(${name} "${arg_PATCH}")
endfunction()

# pax_libraries(TARGET mipsel|device|web|fuzz PREFIX dir [ENV var=value...] [DEPENDS ...]):
# SDL 1.2, libmikmod and SDL_mixer 1.2 for the target, by the target's rows of
# cmake/libraries.cmake, into PREFIX; ENV and DEPENDS are added to each. Gives the target
# pax_libraries_TARGET, which the stage's inner build depends on.
function(pax_libraries)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;PREFIX" "ENV;DEPENDS")
  include(${PAX_SUPERBUILD_DIR}/libraries.cmake)
  if(NOT DEFINED pax_${arg_TARGET}_sdl)
    message(FATAL_ERROR "pax_libraries: cmake/libraries.cmake has no rows for the target '${arg_TARGET}'")
  endif()
  set(previous ${arg_DEPENDS})
  foreach(lib sdl mikmod mixer)
    # A row with a CMake project (pax_T_LIB_project) builds the library by that project, its
    # options the project's cache settings; the others run the package's configure.
    if(DEFINED pax_${arg_TARGET}_${lib}_project)
      pax_cmake_library(${arg_TARGET}-${lib} PACKAGE ${pax_package_${lib}} TARGET ${arg_TARGET}
        PREFIX ${arg_PREFIX} PROJECT ${pax_${arg_TARGET}_${lib}_project} PATCH "${pax_${arg_TARGET}_${lib}_patch}"
        CMAKE_ARGS ${pax_${arg_TARGET}_${lib}} DEPENDS ${previous})
    else()
      pax_autoconf_library(${arg_TARGET}-${lib} PACKAGE ${pax_package_${lib}} TARGET ${arg_TARGET}
        PREFIX ${arg_PREFIX} PATCH "${pax_${arg_TARGET}_${lib}_patch}" ENV ${arg_ENV} ${pax_${arg_TARGET}_env} ${pax_${arg_TARGET}_${lib}_env}
        OPTIONS ${pax_${arg_TARGET}_${lib}} AFTER ${pax_${arg_TARGET}_${lib}_after} DEPENDS ${previous})
    endif()
    set(previous ${arg_TARGET}-${lib})
  endforeach()
  add_custom_target(pax_libraries_${arg_TARGET} DEPENDS ${previous})
endfunction()

# pax_host_paxgen([TARGETS targets...]): the data generator of the build machine, in
# PAX_HOST_PAXGEN. With PAX_NATIVE_BUILD naming a native build that has tools/paxgen, that one
# (built already, with whatever else the stage uses of it); else this source tree is built for
# the build machine in ${CMAKE_BINARY_DIR}/host, its targets paxgen and TARGETS, and
# PAX_NATIVE_BUILD names it. Gives the target pax_host (empty for a given native build).
function(pax_host_paxgen)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "TARGETS")
  set(PAX_NATIVE_BUILD "" CACHE PATH "A native build of this tree whose data generator (and more) the stage uses")
  if(PAX_NATIVE_BUILD)
    if(NOT EXISTS ${PAX_NATIVE_BUILD}/tools/paxgen)
      message(FATAL_ERROR "PAX_NATIVE_BUILD=${PAX_NATIVE_BUILD} has no tools/paxgen: build it first")
    endif()
    add_custom_target(pax_host)
    set(native ${PAX_NATIVE_BUILD})
  else()
    set(native ${CMAKE_BINARY_DIR}/host)
    set(tests OFF)
    if(arg_TARGETS)
      set(tests ON)
    endif()
    ExternalProject_Add(pax_host
      SOURCE_DIR ${PROJECT_SOURCE_DIR}
      BINARY_DIR ${native}
      CMAKE_ARGS -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DPAX_STAGE= -DPAX_TESTS=${tests} -DPAX_BENCH=OFF
                 -DPAX_WERROR=${PAX_WERROR}
      BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target paxgen ${arg_TARGETS} -j ${PAX_JOBS}
      INSTALL_COMMAND ""
      BUILD_ALWAYS ON
      LOG_CONFIGURE ON LOG_BUILD ON LOG_OUTPUT_ON_FAILURE ON)
  endif()
  set(PAX_HOST_NATIVE ${native} PARENT_SCOPE)
  set(PAX_HOST_PAXGEN ${native}/tools/paxgen PARENT_SCOPE)
endfunction()

# pax_inner_build(NAME TOOLCHAIN file [DEPENDS targets...] [CMAKE_ARGS args...]): this source
# tree built once more in ${CMAKE_BINARY_DIR}/NAME for the stage's machine, on every build of
# the stage (its own build decides what is out of date), with PAX_WERROR, PAX_JOBS and the
# stage's label handed on; its tests become tests of the stage folder.
function(pax_inner_build name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TOOLCHAIN" "DEPENDS;CMAKE_ARGS")
  set(toolchain)
  if(arg_TOOLCHAIN)
    set(toolchain -DCMAKE_TOOLCHAIN_FILE=${arg_TOOLCHAIN})
  endif()
  ExternalProject_Add(${name}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/${name}
    CMAKE_ARGS ${toolchain} -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DPAX_STAGE= -DPAX_STAGE_LABEL=${PAX_STAGE}
               -DPAX_WERROR=${PAX_WERROR} -DPAX_JOBS=${PAX_JOBS} ${arg_CMAKE_ARGS}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> -j ${PAX_JOBS}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    DEPENDS ${arg_DEPENDS}
    LOG_CONFIGURE ON LOG_BUILD ON LOG_OUTPUT_ON_FAILURE ON)
  # tests/guard_report.sh finds the guards of the tests where ctest runs them.
  file(CREATE_LINK ${CMAKE_BINARY_DIR}/${name}/guards.txt ${CMAKE_BINARY_DIR}/guards.txt SYMBOLIC)
  file(WRITE ${CMAKE_BINARY_DIR}/${name}-tests.cmake "subdirs(\"${CMAKE_BINARY_DIR}/${name}\")\n")
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/${name}-tests.cmake)
endfunction()
