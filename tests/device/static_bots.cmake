# static_bots.cmake — the bots a static test variant links in (the device's and the web page's),
# since it cannot dlopen them: each keeps its entry points under a name of its own, which
# harness_static.cpp's table hands out by the bot's file name. Sets PAX_STATIC_BOT_SOURCES.
# Every bot is in tests/bots/, the test player's decisions (player.cpp) among them.
set(pax_bots ${PROJECT_SOURCE_DIR}/tests/bots)
set(pax_static_bots
  "${pax_bots}/trace_bot.cpp|tracebot"
  "${pax_bots}/wholegame_bot.cpp|wholegamebot"
  "${pax_bots}/memory_bot.cpp|memorybot"
  "${pax_bots}/frame_timer_bot.cpp|frametimerbot"
  "${pax_bots}/state_bot.cpp|statebot")
set(PAX_STATIC_BOT_SOURCES ${pax_bots}/player.cpp)
foreach(bot ${pax_static_bots})
  string(REPLACE "|" ";" bot "${bot}")
  list(GET bot 0 source)
  list(GET bot 1 prefix)
  set_source_files_properties(${source} PROPERTIES
    COMPILE_DEFINITIONS "paxBotInit=${prefix}_paxBotInit;paxBotFrame=${prefix}_paxBotFrame")
  list(APPEND PAX_STATIC_BOT_SOURCES ${source})
endforeach()
