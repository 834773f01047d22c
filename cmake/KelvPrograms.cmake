# Where the programs are installed. kelvConfig and kelvctl live in their own
# folder (the package gives them the capability to capture, for the members of
# the group kelv only); the bin folder holds a launcher of each, which every
# user may run: it starts the program itself when the user may, and otherwise
# the same program through the dynamic loader, without that capability, so
# that it starts and tells the user how to get the right.
set(KELV_INSTALL_PROGRAMDIR lib/kelv)
set(KELV_INSTALL_FULL_PROGRAMDIR ${CMAKE_INSTALL_PREFIX}/${KELV_INSTALL_PROGRAMDIR})

# kelv_define_program_folder(SOURCE): how the program knows it runs installed,
# on the one source that asks (so that another prefix rebuilds only it). Source
# properties hold in the folder that sets them: call it in every folder whose
# targets compile SOURCE.
function(kelv_define_program_folder source)
  set_source_files_properties(${source} PROPERTIES
    COMPILE_DEFINITIONS KELV_INSTALL_PROGRAMDIR="${KELV_INSTALL_FULL_PROGRAMDIR}")
endfunction()

# kelv_install_program(TARGET): installs the executable TARGET into the
# programs' folder and its launcher, written at build time (target
# TARGETLauncher, part of all), into the bin folder.
function(kelv_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${KELV_INSTALL_PROGRAMDIR})
  set(launcher ${CMAKE_CURRENT_BINARY_DIR}/launcher/${target})
  set(script ${PROJECT_SOURCE_DIR}/cmake/WriteLauncher.cmake)
  set(template ${PROJECT_SOURCE_DIR}/packaging/launcher.sh.in)
  add_custom_command(OUTPUT ${launcher}
    COMMAND ${CMAKE_COMMAND} -DREADELF=${CMAKE_READELF} -DBUILT=$<TARGET_FILE:${target}>
            -DINSTALLED=${KELV_INSTALL_FULL_PROGRAMDIR}/${target} -DTEMPLATE=${template} -DOUTPUT=${launcher}
            -P ${script}
    DEPENDS ${target} ${script} ${template}
    COMMENT "Writing the launcher of ${target}")
  add_custom_target(${target}Launcher ALL DEPENDS ${launcher})
  install(PROGRAMS ${launcher} DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
