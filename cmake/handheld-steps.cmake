# handheld-steps.cmake — the steps of the emulated handheld's build (cmake/handheld.cmake) that
# are more than one command, run as cmake -DSTEP=NAME ... -P handheld-steps.cmake:
#
#   qemu-patch   SOURCE PATCH: the timer fix applied to qemu's source, and proved there
#   kernel       SOURCE BUILD FRAGMENT CROSS: malta_defconfig in BUILD, its modular drivers left
#                out, FRAGMENT merged in; fails unless every setting of FRAGMENT holds
#   busybox      SOURCE: busybox configured with only the shell and the few commands the
#                launcher and the init's jobs use
#   card         CARD ROOT INIT PAD BUSYBOX PACKAGE OPK HARNESS FRAME_GUEST AUDIO_GUEST: the card
#                image, made again only when one of its inputs changed (its key, CARD.key: their
#                hashes)

# Runs a command and stops the step when it fails: run(WHAT COMMAND args...).
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc})")
  endif()
endfunction()

if(STEP STREQUAL "qemu-patch")
  run("patching qemu" patch -p1 -d ${SOURCE} -i ${PATCH})
  file(READ ${SOURCE}/target/mips/sysemu/cp0_timer.c timer)
  string(FIND "${timer}" "wait ? wait : UINT32_MAX" at)
  if(at LESS 0)
    message(FATAL_ERROR "the timer fix is not in ${SOURCE}/target/mips/sysemu/cp0_timer.c")
  endif()

elseif(STEP STREQUAL "kernel")
  set(kmake make -C ${SOURCE} O=${BUILD} ARCH=mips CROSS_COMPILE=${CROSS})
  run("malta_defconfig" ${kmake} malta_defconfig)
  # No modules: what malta_defconfig builds as a module is left out (with modules off the
  # configuration would build it all in, 17 of the 32 MiB); what the board needs is built in
  # by the fragment.
  run("leaving out the modules" sed -i -E "s/^(CONFIG_[A-Za-z0-9_]+)=m$/# \\1 is not set/" ${BUILD}/.config)
  run("merging ${FRAGMENT}" ${SOURCE}/scripts/kconfig/merge_config.sh -m -O ${BUILD} ${BUILD}/.config ${FRAGMENT})
  run("olddefconfig" ${kmake} olddefconfig)
  # Every setting of the fragment, as the configured kernel has it ("=n" is "is not set").
  file(READ ${BUILD}/.config config)
  set(config "\n${config}")
  file(STRINGS ${FRAGMENT} settings REGEX "^CONFIG_[A-Za-z0-9_]+=")
  set(wrong "")
  foreach(setting ${settings})
    string(REGEX REPLACE "=.*" "" name "${setting}")
    if(setting MATCHES "=n$")
      string(FIND "${config}" "\n${name}=" at)
      if(at GREATER_EQUAL 0)
        string(APPEND wrong " ${name} is set;")
      endif()
    else()
      string(FIND "${config}" "\n${setting}\n" at)
      if(at LESS 0)
        string(APPEND wrong " ${setting} does not hold;")
      endif()
    endif()
  endforeach()
  if(wrong)
    message(FATAL_ERROR "the kernel's configuration:${wrong}")
  endif()

elseif(STEP STREQUAL "busybox")
  run("allnoconfig" make -C ${SOURCE} allnoconfig)
  # The launcher paxteron.dge is a shell script; musl's off_t is 64 bits: large-file support on.
  set(options STATIC LFS ASH SH_IS_ASH ASH_ECHO ASH_TEST DIRNAME CAT LS ECHO)
  set(edits -e "s/^CONFIG_SH_IS_NONE=y$/# CONFIG_SH_IS_NONE is not set/")
  foreach(o ${options})
    list(APPEND edits -e "s/^# CONFIG_${o} is not set$/CONFIG_${o}=y/")
  endforeach()
  run("choosing the commands" sed -i ${edits} ${SOURCE}/.config)
  execute_process(COMMAND yes "" COMMAND make -C ${SOURCE} oldconfig OUTPUT_QUIET RESULT_VARIABLE rc)
  file(READ ${SOURCE}/.config config)
  foreach(o STATIC ASH DIRNAME)
    string(FIND "${config}" "\nCONFIG_${o}=y\n" at)
    if(at LESS 0)
      message(FATAL_ERROR "busybox's configuration has no CONFIG_${o}=y (oldconfig: ${rc})")
    endif()
  endforeach()

elseif(STEP STREQUAL "card")
  set(inputs ${INIT} ${PAD} ${BUSYBOX} ${PACKAGE} ${OPK} ${HARNESS} ${FRAME_GUEST} ${AUDIO_GUEST} ${CMAKE_CURRENT_LIST_FILE})
  set(key "")
  foreach(input ${inputs})
    if(NOT EXISTS ${input})
      message(FATAL_ERROR "the card needs ${input}")
    endif()
    file(SHA256 ${input} hash)
    string(APPEND key "${hash} ${input}\n")
  endforeach()
  if(EXISTS ${CARD} AND EXISTS ${CARD}.key)
    file(READ ${CARD}.key old)
    if(old STREQUAL key)
      return()
    endif()
  endif()
  file(REMOVE_RECURSE ${ROOT})
  foreach(dir bin dev proc job mnt card/paxteron-test)
    file(MAKE_DIRECTORY ${ROOT}/${dir})
  endforeach()
  file(COPY_FILE ${INIT} ${ROOT}/init)
  file(COPY_FILE ${BUSYBOX} ${ROOT}/bin/busybox)
  file(COPY_FILE ${PAD} ${ROOT}/bin/pad)
  foreach(command sh dirname cat ls)
    file(CREATE_LINK busybox ${ROOT}/bin/${command} SYMBOLIC)
  endforeach()
  # As a player does: the archive unpacked onto the card, the OPK copied beside it; and for the
  # checks the same package with the harness-linked test variant as its program.
  run("unpacking ${PACKAGE}" tar -C ${ROOT}/card -xzf ${PACKAGE})
  file(COPY_FILE ${OPK} ${ROOT}/card/paxteron.opk)
  run("unpacking the test package" tar -C ${ROOT}/card/paxteron-test --strip-components=1 -xzf ${PACKAGE})
  file(COPY_FILE ${HARNESS} ${ROOT}/card/paxteron-test/paxteron)
  file(COPY_FILE ${FRAME_GUEST} ${ROOT}/card/paxteron-test/frame_guest)
  file(COPY_FILE ${AUDIO_GUEST} ${ROOT}/card/paxteron-test/audio_guest)
  execute_process(COMMAND du -sk ${ROOT} OUTPUT_VARIABLE used)
  string(REGEX MATCH "^[0-9]+" used "${used}")
  math(EXPR kib "${used} + 8192")
  file(REMOVE ${CARD}.new ${CARD}.key)
  # ext2 by mke2fs -d, every file root's: no root needed to make it.
  run("mke2fs" mke2fs -q -t ext2 -F -d ${ROOT} -E root_owner=0:0 ${CARD}.new ${kib}k)
  file(RENAME ${CARD}.new ${CARD})
  file(WRITE ${CARD}.key "${key}")
  message(STATUS "handheld: the card ${CARD}, ${kib} KiB")

else()
  message(FATAL_ERROR "handheld-steps.cmake: no step '${STEP}'")
endif()
