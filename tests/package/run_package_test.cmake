# Installs the build into a fresh prefix, then configures, builds and runs
# the consumer project against it.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DSOURCE_DIR=... -DVERSION=...
#         [-DC_COMPILER=... -DCXX_COMPILER=... -DC_FLAGS=... -DLINKER_FLAGS=...]
#         [-DEXAMPLES_DIR=...] -P run_package_test.cmake
# The consumer is built with the build's compiler and flags, so that a
# sanitizer build links its sanitizer runtime too.
cmake_minimum_required(VERSION 3.16)
file(REMOVE_RECURSE ${WORK_DIR})
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
  endif()
endfunction()
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix
    -DEXPECTED_VERSION=${VERSION} -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_CXX_FLAGS=${C_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${WORK_DIR}/build/consumer)
# The installed zonaris-map finds its GIS and drawing plugin: a picture, a
# raster and a CRS need it.
set(map ${WORK_DIR}/prefix/bin/zonaris-map)
if(EXISTS ${map} AND DEFINED EXAMPLES_DIR)
  run(${map} ${EXAMPLES_DIR}/dominant.csv --kind dominant --ignore id --bandwidth 10
      --crs EPSG:32633 --cells 8 --picture png --raster tif --vectors none --report none --quiet
      --out ${WORK_DIR}/map)
  foreach(file systemic.png systemic_magnitude.tif)
    if(NOT EXISTS ${WORK_DIR}/map/${file})
      message(FATAL_ERROR "the installed zonaris-map wrote no ${file}")
    endif()
  endforeach()
endif()
message(STATUS "installed package found, linked and run")
