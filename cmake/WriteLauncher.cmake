# Writes a program's launcher (cmake -P): TEMPLATE with INSTALLED (the
# program's installed path) and LOADER, the dynamic loader named in the built
# program BUILT (its ELF interpreter, read with READELF), into OUTPUT.
foreach(variable READELF BUILT INSTALLED TEMPLATE OUTPUT)
  if(NOT ${variable})
    message(FATAL_ERROR "WriteLauncher.cmake: ${variable} is not set")
  endif()
endforeach()

# readelf's own words, untranslated.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${READELF} --program-headers --wide ${BUILT}
                OUTPUT_VARIABLE headers ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "WriteLauncher.cmake: ${READELF} cannot read ${BUILT}: ${errors}")
endif()
if(NOT headers MATCHES "\\[Requesting program interpreter: ([^]\n]+)\\]")
  message(FATAL_ERROR "WriteLauncher.cmake: ${BUILT} names no dynamic loader (a static program?)")
endif()
set(LOADER ${CMAKE_MATCH_1})
if(NOT IS_ABSOLUTE "${LOADER}" OR NOT EXISTS "${LOADER}")
  message(FATAL_ERROR "WriteLauncher.cmake: the dynamic loader ${LOADER} of ${BUILT} is not on this machine")
endif()
get_filename_component(NAME ${INSTALLED} NAME)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                WORLD_EXECUTE)
