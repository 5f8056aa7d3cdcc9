# Builds one wheel of the korvan package with the C library beside it:
# the package's files and the library are staged in a folder of their own,
# then Debian's python3-build (no isolation, no network) makes the wheel,
# tagged for the platform the library was built for.
# cmake -DPYTHON=... -DSOURCE=python/ -DLIBRARY=file -DLIBRARY_NAME=name [-DSTRIP=strip]
#       -DPLATFORM=tag -DSTAGE=dir -DOUT=dir -P wheel.cmake
foreach(name PYTHON SOURCE LIBRARY LIBRARY_NAME PLATFORM STAGE OUT)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "wheel.cmake needs -D${name}=...")
  endif()
endforeach()
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/korvan)
file(COPY ${SOURCE}/pyproject.toml ${SOURCE}/README.md DESTINATION ${STAGE})
file(GLOB package_files ${SOURCE}/korvan/*.py ${SOURCE}/korvan/py.typed)
file(COPY ${package_files} DESTINATION ${STAGE}/korvan)
file(COPY_FILE ${LIBRARY} ${STAGE}/korvan/${LIBRARY_NAME})
if(STRIP)
  execute_process(COMMAND ${STRIP} --strip-unneeded ${STAGE}/korvan/${LIBRARY_NAME} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${STRIP} failed on ${LIBRARY_NAME}")
  endif()
endif()
file(GLOB old_wheels ${OUT}/korvan-*-py3-none-${PLATFORM}.whl)
if(old_wheels)
  file(REMOVE ${old_wheels})
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=1700000000
          ${PYTHON} -m build --wheel --no-isolation --outdir ${OUT}
          -C--build-option=--plat-name=${PLATFORM} ${STAGE}
  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(failed)
  message(FATAL_ERROR "the wheel was not built:\n${output}")
endif()
