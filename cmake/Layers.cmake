# Folders as layered libraries. cmake/layers.txt lists, bottom to top, each
# layer's rank, library and folders; add_layer_libraries makes a static
# library of every row whose folders hold files (an interface library when
# they hold headers only) and links it to every existing library of a lower rank.
# A file belongs to the row naming the longest folder that holds it, so a
# folder nested in another's may be a layer of its own. tools/check_layers.py
# reads the same table and refuses includes against it.

set(LAYERS_TABLE ${PROJECT_SOURCE_DIR}/cmake/layers.txt)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LAYERS_TABLE})

# Programs include "engine/..." and "game/..." through this folder, which
# holds links to those two folders only: the repository root is no include
# folder of the libraries.
set(LAYERS_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
foreach(top engine game)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${top} AND NOT EXISTS ${LAYERS_INCLUDE_DIR}/${top})
    file(MAKE_DIRECTORY ${LAYERS_INCLUDE_DIR})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${top} ${LAYERS_INCLUDE_DIR}/${top} SYMBOLIC)
  endif()
endforeach()

file(STRINGS ${LAYERS_TABLE} _layer_lines)
set(LAYER_TARGETS "")
set(_layer_all_folders "")
foreach(_line IN LISTS _layer_lines)
  string(REGEX REPLACE "#.*" "" _line "${_line}")
  string(STRIP "${_line}" _line)
  if(_line STREQUAL "" OR _line MATCHES "^(fence|lookup|hook)[ \t]")
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+" ";" _fields "${_line}")
  list(GET _fields 0 _rank)
  list(GET _fields 1 _target)
  list(SUBLIST _fields 2 -1 _folders)
  list(APPEND LAYER_TARGETS ${_target})
  set(LAYER_${_target}_RANK ${_rank})
  set(LAYER_${_target}_FOLDERS ${_folders})
  foreach(_folder IN LISTS _folders)
    list(APPEND _layer_all_folders ${_folder})
    set(_layer_owner_${_folder} ${_target})
  endforeach()
endforeach()

# The row that owns `path` (relative to the source root): longest folder wins.
function(_layer_owner path out)
  set(best "")
  set(best_length -1)
  string(LENGTH "${path}" path_length)
  foreach(folder IN LISTS _layer_all_folders)
    string(LENGTH "${folder}" length)
    if(length GREATER_EQUAL path_length)
      continue()
    endif()
    string(SUBSTRING "${path}" 0 ${length} head)
    string(SUBSTRING "${path}" ${length} 1 next)
    if(head STREQUAL folder AND next STREQUAL "/" AND length GREATER best_length)
      set(best ${_layer_owner_${folder}})
      set(best_length ${length})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# Unity batches for the layered libraries (ENGINE_UNITY_LIBRARIES): each
# batch parses the engine's headers and generates their inline code once
# instead of once per file, a third less compiling under the sanitizers. Names at file scope (anonymous
# namespaces and static functions included) must then be unique within a
# library; a file that cannot share a batch is listed in
# cmake/unity-excluded.txt with the reason and compiles on its own. The files
# as written, one at a time, are compiled by the release tree, which builds
# without batches.
set(UNITY_EXCLUDED_TABLE ${PROJECT_SOURCE_DIR}/cmake/unity-excluded.txt)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${UNITY_EXCLUDED_TABLE})
if(ENGINE_UNITY_LIBRARIES AND EXISTS ${UNITY_EXCLUDED_TABLE})
  file(STRINGS ${UNITY_EXCLUDED_TABLE} _unity_lines)
  set(UNITY_EXCLUDED_FILES "")
  foreach(_line IN LISTS _unity_lines)
    string(REGEX REPLACE "#.*" "" _line "${_line}")
    string(STRIP "${_line}" _line)
    if(NOT _line STREQUAL "")
      list(APPEND UNITY_EXCLUDED_FILES ${PROJECT_SOURCE_DIR}/${_line})
    endif()
  endforeach()
endif()

# Makes the libraries of the rows whose folders lie under `top` (engine or
# game). Sets LAYER_LIBRARIES_<top> to the libraries made.
function(add_layer_libraries top)
  set(made "")
  foreach(target IN LISTS LAYER_TARGETS)
    set(sources "")
    set(headers "")
    foreach(folder IN LISTS LAYER_${target}_FOLDERS)
      if(NOT folder MATCHES "^${top}(/|$)" OR NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${folder})
        continue()
      endif()
      file(GLOB_RECURSE found RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
           ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.c
           ${PROJECT_SOURCE_DIR}/${folder}/*.h)
      foreach(file IN LISTS found)
        _layer_owner(${file} owner)
        if(NOT owner STREQUAL target)
          continue()
        endif()
        if(file MATCHES "\\.h$")
          list(APPEND headers ${PROJECT_SOURCE_DIR}/${file})
        else()
          list(APPEND sources ${PROJECT_SOURCE_DIR}/${file})
        endif()
      endforeach()
    endforeach()
    if(NOT sources AND NOT headers)
      continue()
    endif()
    list(REMOVE_DUPLICATES sources)
    list(REMOVE_DUPLICATES headers)

    if(sources)
      add_library(${target} STATIC ${sources} ${headers})
      set(scope PUBLIC)
      if(ENGINE_UNITY_LIBRARIES)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                              UNITY_BUILD_BATCH_SIZE ${ENGINE_UNITY_LIBRARIES_BATCH})
        foreach(file IN LISTS sources)
          if(file IN_LIST UNITY_EXCLUDED_FILES)
            set_source_files_properties(${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
          endif()
        endforeach()
      endif()
    else()
      add_library(${target} INTERFACE ${headers})
      set(scope INTERFACE)
    endif()
    target_include_directories(${target} ${scope} ${LAYERS_INCLUDE_DIR})
    foreach(lower IN LISTS LAYER_TARGETS)
      if(TARGET ${lower} AND LAYER_${lower}_RANK LESS LAYER_${target}_RANK)
        target_link_libraries(${target} ${scope} ${lower})
      endif()
    endforeach()
    list(APPEND made ${target})
  endforeach()
  set(LAYER_LIBRARIES_${top} ${made} PARENT_SCOPE)
endfunction()
