# The hardening a Debian build applies (dpkg-buildflags, hardening=+all):
# fortified libc calls, a stack protector, read-only relocations bound at start
# and position-independent executables. For native Linux builds; a cross build
# for Windows takes none of it.
#
# _FORTIFY_SOURCE works only with optimisation, so a Debug build leaves it out;
# it is undefined first because some compilers define a level of their own.
option(KORVAN_HARDENING "Build with the hardening flags Debian uses" ON)

if(KORVAN_HARDENING AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security
                      "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
