# The module graph: which folder may include which. It is written once, in the table
# "Allowed edges" of docs/architecture.md; this file reads it so each folder's library links
# exactly what it may use, and sees the headers of nothing else.
#
# A library's include path holds one root per folder it may use; each root is a directory in
# the build tree that contains only a link to that folder (build/include-roots/flow/flow ->
# flow/), so "#include "frontend/Garage.h"" from vehicle/ finds no such file.

set(GS_PLATFORM_MODULES core store input anim audio render ui physics packages scene)
set(GS_PLATFORM_BACKENDS window gl sound web)
set(GS_ARCHITECTURE_PAGE ${CMAKE_SOURCE_DIR}/docs/architecture.md)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${GS_ARCHITECTURE_PAGE})
file(STRINGS ${GS_ARCHITECTURE_PAGE} GS_EDGE_ROWS REGEX "^\\| `[a-z/]+` \\|")

# gs_allowed(folder out): the folders `folder` may include, as written in the table ("platform"
# is kept as it is: every platform module).
function(gs_allowed folder out)
  foreach(row ${GS_EDGE_ROWS})
    if(row MATCHES "^\\| `([a-z/]+)` \\|(.*)\\|$" AND CMAKE_MATCH_1 STREQUAL folder)
      string(REGEX MATCHALL "`[a-z/]+`" tokens "${CMAKE_MATCH_2}")
      string(REPLACE "`" "" tokens "${tokens}")
      set(${out} ${tokens} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "folder '${folder}' has no row in the allowed edges of docs/architecture.md")
endfunction()

# gs_include_root(folder out): the directory that makes "folder/..." and nothing else visible.
function(gs_include_root folder out)
  string(REPLACE "/" "_" key ${folder})
  set(root ${CMAKE_BINARY_DIR}/include-roots/${key})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(REMOVE ${root}/${folder})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# gs_module_links(target folder): gives `target` (the library of `folder`) its own include root
# and links the libraries of the folders it may use. A backend in the list gives its headers
# only: who needs a backend's code links it where it is built (only the app and the backends).
function(gs_module_links target folder)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  else()
    set(scope PUBLIC)
  endif()
  gs_include_root(${folder} root)
  target_include_directories(${target} ${scope} ${root})
  gs_allowed(${folder} uses)
  foreach(u ${uses})
    if(u STREQUAL "platform")
      target_link_libraries(${target} ${scope} gs_platform)
    elseif(u MATCHES "^platform/(.*)$")
      if(CMAKE_MATCH_1 IN_LIST GS_PLATFORM_BACKENDS)
        gs_include_root(${u} backend_root)
        target_include_directories(${target} ${scope} ${backend_root})
      else()
        target_link_libraries(${target} ${scope} gs_${CMAKE_MATCH_1})
      endif()
    elseif(u STREQUAL "app")
      target_link_libraries(${target} ${scope} gs_app_lib)
    else()
      target_link_libraries(${target} ${scope} gs_${u})
    endif()
  endforeach()
endfunction()

# gs_game_library(folder): the library gs_<folder> of every .cpp below the folder (a folder
# of headers only gives an interface library), with the links of its row.
function(gs_game_library folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(srcs)
    add_library(gs_${folder} STATIC ${srcs})
  else()
    add_library(gs_${folder} INTERFACE)
  endif()
  gs_module_links(gs_${folder} ${folder})
endfunction()
