# Run before the content steps (cmake -DLIST=... -P): a step one of whose files is missing loses its stamp,
# so that it runs again. LIST holds a content_check(STAMP FILE...) line per step that writes files.
function(content_check STAMP)
  foreach(file IN LISTS ARGN)
    if(NOT EXISTS ${file})
      file(REMOVE ${STAMP})
      return()
    endif()
  endforeach()
endfunction()
include(${LIST})
