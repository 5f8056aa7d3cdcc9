# korvan_host_headers(TARGET VISIBILITY "HEADER PACKAGE"...): header-only
# libraries that Debian installs in /usr/include, for a target. Each header's
# absence stops the configuration and names the package to install. A cross
# compiler must not search the build machine's /usr/include, whose C headers
# would shadow its own: it is given a folder of links to just these folders.
function(korvan_host_headers target visibility)
  foreach(header IN LISTS ARGN)
    separate_arguments(header)
    list(GET header 0 file)
    list(GET header 1 package)
    if(NOT EXISTS /usr/include/${file})
      message(FATAL_ERROR "${file} not found: install ${package}")
    endif()
    if(CMAKE_CROSSCOMPILING)
      string(REGEX REPLACE "/.*" "" folder ${file})
      set(links ${CMAKE_BINARY_DIR}/host-headers)
      file(MAKE_DIRECTORY ${links})
      if(NOT EXISTS ${links}/${folder})
        file(CREATE_LINK /usr/include/${folder} ${links}/${folder} SYMBOLIC)
      endif()
      target_include_directories(${target} SYSTEM ${visibility} ${links})
    endif()
  endforeach()
endfunction()
