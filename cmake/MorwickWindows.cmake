# morwick_windows_resources(TARGET NAME DESCRIPTION [WINDOW])
# Gives a Windows program its manifest (no elevation, long paths, per-monitor
# pixel density; a window also the themed common controls) and its version.
function(morwick_windows_resources target name description)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(ARG "WINDOW" "" "" ${ARGN})
  set(MANIFEST_NAME "${name}")
  set(MANIFEST_DESCRIPTION "${description}")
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
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}-resources")
  set(MANIFEST_FILE "${dir}/${name}.exe.manifest")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/windows/morwick.manifest.in" "${MANIFEST_FILE}" @ONLY)
  configure_file("${PROJECT_SOURCE_DIR}/cmake/windows/morwick.rc.in" "${dir}/${name}.rc" @ONLY)
  target_sources(${target} PRIVATE "${dir}/${name}.rc")
endfunction()
