# The fuzz targets' bodies, one file per module, and their table (entries.cc):
# built into velmora-fuzz and into robust_test, which replays the corpora.
set(VELMORA_FUZZ_TARGET_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/entries.cc
  ${CMAKE_CURRENT_LIST_DIR}/platform_targets.cc
  ${CMAKE_CURRENT_LIST_DIR}/pickle_targets.cc
  ${CMAKE_CURRENT_LIST_DIR}/inistore_targets.cc
  ${CMAKE_CURRENT_LIST_DIR}/clients_targets.cc
  ${CMAKE_CURRENT_LIST_DIR}/prefs_targets.cc
  ${CMAKE_CURRENT_LIST_DIR}/prefeditor_targets.cc)
