# Read by cpack after its configuration. Each package of the Debian split
# starts its description with a synopsis of its own; CPack would put the
# project's summary before every one unless that summary is its default, so
# for the .deb packages the default is made the summary.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_DEFAULT_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}")
endif()
