# morwick_windows_resources(TARGET NAME <file name without .exe>
#                           DESCRIPTION_EN <text> DESCRIPTION_KO <text> [WINDOW])
# Gives a Windows program its manifest (no elevation, long paths, per-monitor
# pixel density; a window also the themed common controls), the project's
# icon and its version resource, in Korean and English. The texts reach the
# .rc as UTF-8, which it declares as its code page.
function(morwick_windows_resources target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(ARG "WINDOW" "NAME;DESCRIPTION_EN;DESCRIPTION_KO" "" ${ARGN})
  foreach(required NAME DESCRIPTION_EN DESCRIPTION_KO)
    if(NOT ARG_${required})
      message(FATAL_ERROR "morwick_windows_resources(${target}): ${required} is missing")
    endif()
  endforeach()
  # A double quote would end the .rc's string early.
  foreach(text "${ARG_DESCRIPTION_EN}" "${ARG_DESCRIPTION_KO}")
    if(text MATCHES "\"")
      message(FATAL_ERROR "morwick_windows_resources(${target}): no \" in a description")
    endif()
  endforeach()
  set(MANIFEST_NAME "${ARG_NAME}")
  set(MANIFEST_DESCRIPTION_EN "${ARG_DESCRIPTION_EN}")
  set(MANIFEST_DESCRIPTION_KO "${ARG_DESCRIPTION_KO}")
  set(MANIFEST_EXTRA "")
  if(ARG_WINDOW)
    set(MANIFEST_EXTRA [=[  <dependency>
    <dependentAssembly>
      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0"
                        processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/>
    </dependentAssembly>
  </dependency>
]=])
  endif()
  # Qt's windows platform gives every window of the program the icon named
  # IDI_ICON1 in the executable, so the window and its taskbar entry show it.
  set(MORWICK_ICON_FILE "${PROJECT_SOURCE_DIR}/packaging/windows/morwick.ico")
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}-resources")
  set(MANIFEST_FILE "${dir}/${ARG_NAME}.exe.manifest")
  set(rc "${dir}/${ARG_NAME}.rc")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/windows/morwick.manifest.in" "${MANIFEST_FILE}" @ONLY)
  configure_file("${PROJECT_SOURCE_DIR}/cmake/windows/morwick.rc.in" "${rc}" @ONLY)
  target_sources(${target} PRIVATE "${rc}")
  # The resource compiler reports no dependencies: a changed icon or manifest
  # would otherwise leave the program with the old one.
  set_source_files_properties("${rc}" PROPERTIES
    OBJECT_DEPENDS "${MANIFEST_FILE};${MORWICK_ICON_FILE}")
endfunction()
