# The application folder (assets/ in the build tree), made by the content steps of content/steps.txt.
# The content always comes from an optimised build of the tools without sanitisers, so that it stays quick:
# this tree's own tools when it is such a build, otherwise a nested one in content-tools/ (or the binary
# named by SKIDLOOP_CONTENT_TOOLS). This tree's or the nested tools run as their code copy (tools-code/,
# see CMakeLists.txt), which changes only when their code does.
set(SKIDLOOP_CONTENT_TOOLS "" CACHE FILEPATH
  "Tools binary that makes the content; empty: this tree's tools or a nested optimised build")
set(SKIDLOOP_ASSETS ${CMAKE_BINARY_DIR}/assets)

if(SKIDLOOP_CONTENT_TOOLS)
  set(content_tools ${SKIDLOOP_CONTENT_TOOLS})
  set(content_tools_target "")
elseif(NOT SKIDLOOP_SANITIZE AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
  set(content_tools ${SKIDLOOP_TOOLS_CODE})
  set(content_tools_target "")
else()
  include(ExternalProject)
  set(nested ${CMAKE_BINARY_DIR}/content-tools)
  set(content_tools ${nested}/tools-code/skidloop-tools)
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
    set(nested_build $(MAKE) skidloop-tools-code)
  else()
    set(nested_build ${CMAKE_COMMAND} --build ${nested} --target skidloop-tools-code)
  endif()
  # Always asked, so that a change of the tools' sources reaches the content; a no-op build takes a moment.
  # The Latin font goes in too: the fonts step draws the distance fields of the descriptors compiled here.
  ExternalProject_Add(skidloop-content-tools
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${nested}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKIDLOOP_SANITIZE=OFF -DSKIDLOOP_CONTENT=OFF
      -DSKIDLOOP_LATIN_FONT=${SKIDLOOP_LATIN_FONT}
      -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER} -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} ${launchers}
    BUILD_COMMAND ${nested_build}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${content_tools})
endif()

# Writes TEXT to FILE only when it differs, so that its time tells when TEXT last changed.
function(content_write_if_changed FILE TEXT)
  set(old "")
  if(EXISTS ${FILE})
    file(READ ${FILE} old)
  endif()
  if(NOT old STREQUAL TEXT)
    file(WRITE ${FILE} "${TEXT}")
  endif()
endfunction()

# Expands each {a,b,...} of the words in the variable VAR into one word per choice.
function(content_expand_braces VAR)
  set(done "")
  set(todo ${${VAR}})
  while(todo)
    list(POP_FRONT todo word)
    if(word MATCHES "^([^{]*){([^{}]*)}(.*)$")
      set(head "${CMAKE_MATCH_1}")
      set(tail "${CMAKE_MATCH_3}")
      string(REPLACE "," ";" choices "${CMAKE_MATCH_2}")
      set(expanded "")
      foreach(choice IN LISTS choices)
        list(APPEND expanded "${head}${choice}${tail}")
      endforeach()
      list(PREPEND todo ${expanded})
    else()
      list(APPEND done "${word}")
    endif()
  endwhile()
  set(${VAR} ${done} PARENT_SCOPE)
endfunction()

set(step_outputs "")
set(step_names "")
set(stamps ${CMAKE_BINARY_DIR}/content-steps)
file(MAKE_DIRECTORY ${stamps})
set(output_checks "")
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
  content_expand_braces(inputs)
  content_expand_braces(outputs)
  list(GET words 0 name)
  if(name IN_LIST step_names)
    message(FATAL_ERROR "content/steps.txt: a second ${name} step (each step has its own stamp)")
  endif()
  list(APPEND step_names ${name})
  list(TRANSFORM words REPLACE "^OUT(/|$)" "${SKIDLOOP_ASSETS}\\1")
  list(TRANSFORM inputs REPLACE "^LATIN_FONT$" "${SKIDLOOP_LATIN_FONT}")

  # The command line goes into a file of its own, rewritten only when it changes: the build does not
  # track a custom command's command, only its files.
  set(command_file ${stamps}/${name}.command)
  string(JOIN " " command_text ${content_tools} ${words})
  content_write_if_changed(${command_file} "${command_text}\n")

  set(depends ${content_tools} ${command_file})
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
  # The stamp comes first: the Makefile generators remake only the first output of a command and merely
  # touch the others, so skidloop-content-outputs removes the stamp of a step one of whose files is missing.
  set(stamp ${stamps}/${name}.stamp)
  set(finish ${CMAKE_COMMAND} -E touch ${stamp})
  if(outputs)
    # Newer than the inputs even where a step leaves an unchanged file alone; a missing one stays missing.
    list(APPEND finish COMMAND ${CMAKE_COMMAND} -E touch_nocreate ${outputs})
    string(JOIN "]==] [==[" quoted ${outputs})
    string(APPEND output_checks "content_check([==[${stamp}]==] [==[${quoted}]==])\n")
  endif()
  add_custom_command(OUTPUT ${stamp} ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SKIDLOOP_ASSETS}
    COMMAND ${content_tools} ${words}
    COMMAND ${finish}
    DEPENDS ${depends} ${content_tools_target}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "Content: ${name}"
    VERBATIM)
  list(APPEND step_outputs ${stamp})
endforeach()

set(output_list ${stamps}/outputs.cmake)
content_write_if_changed(${output_list} "${output_checks}")
add_custom_target(skidloop-content-outputs
  COMMAND ${CMAKE_COMMAND} -DLIST=${output_list} -P ${CMAKE_SOURCE_DIR}/cmake/ContentOutputs.cmake
  VERBATIM)
add_custom_target(skidloop-content ALL DEPENDS ${step_outputs})
add_dependencies(skidloop-content skidloop-content-outputs)
