# Each program is a Windows program with its own resources: the suite's
# icon, the version information (File, Properties, Details) and the
# application manifest (per-monitor DPI awareness v2, Common Controls 6,
# asInvoker). The GUI programs use the Windows subsystem: no console window
# opens behind them. velmora-data stays a console program.
string(REPLACE "." "," VELMORA_VERSION_COMMAS "${PROJECT_VERSION}.0")
set(VELMORA_ICON_FILE ${PROJECT_SOURCE_DIR}/packaging/icon/velmora.ico)
foreach(program IN LISTS VELMORA_PROGRAMS)
  set(VELMORA_PROGRAM ${program})
  set(VELMORA_PROGRAM_ABOUT "${about_${program}}")
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/resources/${program})
  configure_file(windows/program.manifest.in ${dir}/${program}.manifest @ONLY)
  set(VELMORA_MANIFEST_FILE ${dir}/${program}.manifest)
  configure_file(windows/program.rc.in ${dir}/${program}.rc @ONLY)
  target_sources(${program} PRIVATE ${dir}/${program}.rc)
  set_source_files_properties(${dir}/${program}.rc PROPERTIES
    OBJECT_DEPENDS "${VELMORA_ICON_FILE};${dir}/${program}.manifest")
endforeach()
set_target_properties(${VELMORA_GUI_PROGRAMS} PROPERTIES WIN32_EXECUTABLE ON)

# The MSI's description, with the version; scripts/test-windows.sh adds the
# list of files and runs wixl.
# wixl takes paths relative to the folder it runs in: the icon goes beside.
configure_file(windows/velmora.wxs.in ${CMAKE_BINARY_DIR}/packages/velmora.wxs @ONLY)
configure_file(${VELMORA_ICON_FILE} ${CMAKE_BINARY_DIR}/packages/velmora.ico COPYONLY)
