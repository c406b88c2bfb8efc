# The application folder (assets/ in the build tree), made by the content steps of content/steps.txt.
# The content always comes from an optimised build of the tools without sanitisers, so that it stays quick:
# this tree's own tools when it is such a build, otherwise a nested one in content-tools/ (or the binary
# named by SKIDLOOP_CONTENT_TOOLS).
set(SKIDLOOP_CONTENT_TOOLS "" CACHE FILEPATH
  "Tools binary that makes the content; empty: this tree's tools or a nested optimised build")
set(SKIDLOOP_ASSETS ${CMAKE_BINARY_DIR}/assets)

if(SKIDLOOP_CONTENT_TOOLS)
  set(content_tools ${SKIDLOOP_CONTENT_TOOLS})
  set(content_tools_target "")
elseif(NOT SKIDLOOP_SANITIZE AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
  set(content_tools $<TARGET_FILE:skidloop-tools>)
  set(content_tools_target skidloop-tools)
else()
  include(ExternalProject)
  set(nested ${CMAKE_BINARY_DIR}/content-tools)
  set(content_tools ${nested}/skidloop-tools)
  set(content_tools_target skidloop-content-tools)
  set(launchers "")
  foreach(v CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER)
    if(DEFINED ${v})
      list(APPEND launchers -D${v}=${${v}})
    elseif(DEFINED ENV{${v}})
      list(APPEND launchers -D${v}=$ENV{${v}})
    endif()
  endforeach()
  # $(MAKE) shares the outer build's job slots.
  if(CMAKE_GENERATOR MATCHES "Make")
    set(nested_build $(MAKE) skidloop-tools)
  else()
    set(nested_build ${CMAKE_COMMAND} --build ${nested} --target skidloop-tools)
  endif()
  # Always asked, so that a change of the tools' sources reaches the content; a no-op build takes a moment.
  ExternalProject_Add(skidloop-content-tools
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${nested}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKIDLOOP_SANITIZE=OFF -DSKIDLOOP_CONTENT=OFF
      -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER} -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} ${launchers}
    BUILD_COMMAND ${nested_build}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${content_tools})
endif()

set(step_outputs "")
set(stamps ${CMAKE_BINARY_DIR}/content-steps)
file(STRINGS ${CMAKE_SOURCE_DIR}/content/steps.txt step_lines)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/steps.txt)
foreach(line IN LISTS step_lines)
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(NOT line MATCHES "^([^|]*)\\|([^|]*)\\|([^|]*)$")
    message(FATAL_ERROR "content/steps.txt: not three fields: ${line}")
  endif()
  separate_arguments(words UNIX_COMMAND "${CMAKE_MATCH_1}")
  separate_arguments(inputs UNIX_COMMAND "${CMAKE_MATCH_2}")
  separate_arguments(outputs UNIX_COMMAND "${CMAKE_MATCH_3}")
  list(GET words 0 name)
  list(TRANSFORM words REPLACE "^OUT(/|$)" "${SKIDLOOP_ASSETS}\\1")

  set(depends ${content_tools})
  foreach(input IN LISTS inputs)
    string(REGEX REPLACE "^OUT/" "${SKIDLOOP_ASSETS}/" input "${input}")
    if(NOT IS_ABSOLUTE ${input})
      set(input ${CMAKE_SOURCE_DIR}/${input})
    endif()
    if(input MATCHES "[*?]")
      file(GLOB matched CONFIGURE_DEPENDS ${input})
      list(APPEND depends ${matched})
    else()
      list(APPEND depends ${input})
    endif()
  endforeach()
  list(TRANSFORM outputs PREPEND ${SKIDLOOP_ASSETS}/)
  if(NOT outputs)
    # A check writes nothing but its stamp.
    set(outputs ${stamps}/${name}.stamp)
    set(finish ${CMAKE_COMMAND} -E touch ${outputs})
  else()
    # Newer than the inputs even where a step leaves an unchanged file alone; a missing one stays missing.
    set(finish ${CMAKE_COMMAND} -E touch_nocreate ${outputs})
  endif()
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SKIDLOOP_ASSETS} ${stamps}
    COMMAND ${content_tools} ${words}
    COMMAND ${finish}
    DEPENDS ${depends} ${content_tools_target}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "Content: ${name}"
    VERBATIM)
  list(APPEND step_outputs ${outputs})
endforeach()

add_custom_target(skidloop-content ALL DEPENDS ${step_outputs})
