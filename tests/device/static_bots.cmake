# static_bots.cmake — the bots a static test variant links in (the device's and the web page's),
# since it cannot dlopen them: each keeps its entry points under a name of its own, which
# harness_static.cpp's table hands out by the bot's file name. Sets PAX_STATIC_BOT_SOURCES.
set(pax_static_bots
  "${PROJECT_SOURCE_DIR}/tests/cross/trace_bot.cpp|tracebot"
  "${PROJECT_SOURCE_DIR}/tests/wholegame_bot.cpp|wholegamebot"
  "${PROJECT_SOURCE_DIR}/bench/memory_bot.cpp|memorybot"
  "${PROJECT_SOURCE_DIR}/bench/frame_timer_bot.cpp|frametimerbot"
  "${PROJECT_SOURCE_DIR}/tests/handheld/state_bot.cpp|statebot")
set(PAX_STATIC_BOT_SOURCES ${PROJECT_SOURCE_DIR}/tests/support/bot.cpp)
foreach(bot ${pax_static_bots})
  string(REPLACE "|" ";" bot "${bot}")
  list(GET bot 0 source)
  list(GET bot 1 prefix)
  set_source_files_properties(${source} PROPERTIES
    COMPILE_DEFINITIONS "paxBotInit=${prefix}_paxBotInit;paxBotFrame=${prefix}_paxBotFrame")
  list(APPEND PAX_STATIC_BOT_SOURCES ${source})
endforeach()
