# Fails unless the library's dynamic symbol table defines exactly the entry
# points listed in EXPECTED (one file, or a ;-list of files whose names add
# up, as for the R package's one shared object): no other name, no
# C++-mangled name, none missing.
#   cmake -DNM=nm -DLIBRARY=zonaris.so -DEXPECTED=entry_points.txt -P check_exports.cmake
cmake_minimum_required(VERSION 3.16)
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE table RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
set(expected "")
foreach(file IN LISTS EXPECTED)
  file(STRINGS "${file}" names)
  list(APPEND expected ${names})
endforeach()

string(REPLACE "\n" ";" lines "${table}")
set(exported "")
foreach(line IN LISTS lines)
  # "<address> <type> <name>"; versioned or absolute markers carry type A.
  if(line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) ([^ ]+)$")
    if(NOT CMAKE_MATCH_1 STREQUAL "A")
      list(APPEND exported ${CMAKE_MATCH_2})
    endif()
  endif()
endforeach()

set(failures "")
foreach(name IN LISTS exported)
  if(name MATCHES "^_Z")
    list(APPEND failures "C++-mangled symbol exported: ${name}")
  elseif(NOT name IN_LIST expected)
    list(APPEND failures "unexpected exported symbol: ${name}")
  endif()
endforeach()
foreach(name IN LISTS expected)
  if(NOT name IN_LIST exported)
    list(APPEND failures "entry point not exported: ${name}")
  endif()
endforeach()

if(failures)
  string(REPLACE ";" "\n  " report "${failures}")
  message(FATAL_ERROR "export check failed:\n  ${report}")
endif()
list(LENGTH exported count)
message(STATUS "${LIBRARY} exports exactly the ${count} entry points")
