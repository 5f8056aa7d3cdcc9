# Run by CPack on its staging folder before the .deb is made. CPack's
# stripping leaves the .comment and .note sections, which hold only the
# compilers' names; they go as well, as Debian's own packaging tools do it.
# Split into packages, each has a staging folder of its own below it.
file(GLOB binaries
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*" "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/usr/bin/*"
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/usr/lib/*/libkorvan.so.*.*")
if(NOT binaries)
  message(FATAL_ERROR "no binaries found in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(binary IN LISTS binaries)
  execute_process(COMMAND "${CPACK_KORVAN_STRIP}" --remove-section=.comment --remove-section=.note "${binary}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
