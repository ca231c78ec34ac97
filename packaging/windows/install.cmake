# The installed tree on Windows, one folder (the MSI puts it under
# Program Files\Velmora; the zip holds it as it is):
#   velmora-*.exe, tcl86.dll, tk86.dll, libzip.dll
#   lib\tcl8.6, lib\tk8.6             Tcl's and Tk's script libraries
#   lib\README.txt                    what they are
# Every folder holds a file of its own: Wine's msiexec /x removes a folder
# only with the last file in it, so a folder of folders would stay behind.
#   README.txt, licenses\*.txt
# The DLLs and script libraries come from VELMORA_WINDOWS_DEPS, where
# scripts/test-windows.sh builds them (zlib inside tcl86.dll and
# libzip.dll, so no zlib1.dll is needed, which Wine would replace by its own).
install(TARGETS ${VELMORA_PROGRAMS} RUNTIME DESTINATION .)
foreach(dll tcl86 tk86 libzip)
  find_file(VELMORA_${dll}_DLL ${dll}.dll PATHS ${VELMORA_WINDOWS_DEPS}/bin NO_DEFAULT_PATH
            NO_CMAKE_FIND_ROOT_PATH)
  if(NOT VELMORA_${dll}_DLL)
    message(FATAL_ERROR "${dll}.dll is not in ${VELMORA_WINDOWS_DEPS}/bin (scripts/test-windows.sh builds it)")
  endif()
  install(FILES ${VELMORA_${dll}_DLL} DESTINATION .)
endforeach()
install(DIRECTORY ${VELMORA_WINDOWS_DEPS}/lib/tcl8.6 ${VELMORA_WINDOWS_DEPS}/lib/tk8.6
        DESTINATION lib
        PATTERN demos EXCLUDE PATTERN images EXCLUDE PATTERN "*.c" EXCLUDE PATTERN "*.h" EXCLUDE)
# Tcl's modules (lib\tcl8: msgcat, http, platform, tcltest) are left out:
# only Tk's own file and colour dialogs use msgcat, and on Windows Tk shows
# the system's dialogs instead.
install(FILES windows/lib-README.txt DESTINATION lib RENAME README.txt)

configure_file(windows/README.txt.in ${CMAKE_CURRENT_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)
foreach(licence velmora tcl tk libzip zlib nlohmann-json)
  configure_file(licenses/${licence}.txt ${CMAKE_CURRENT_BINARY_DIR}/licenses/${licence}.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/licenses/${licence}.txt DESTINATION licenses)
endforeach()
