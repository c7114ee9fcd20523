# qv_check_folder_layers(DIR <dir> LAYERS <layer...> [PREFIX <path/>] [BY_NAME] [NO_TOP_SOURCES] [LOOSE <file...>]
#                        [TOLERATE <file:line...>])
#
# Keeps the folders below <dir> in layers: a source may include a header of its own folder, of a folder of a lower
# layer, and of another folder of its own layer as long as the folders of the layer do not include one another in
# a circle. Includes are read as the sources write them, by folder path (`#include "Views/ValuePickers.h"`); with
# PREFIX, <dir> is a folder whose own sub-folders are checked, and its includes read `"<PREFIX><Folder>/..."`
# (`#include "BoxViews/Common/BoxView.h"` with PREFIX `BoxViews/`). A sub-folder of a folder counts as that folder.
# With BY_NAME every folder is on the include path and a header is included by its name alone: an include is read
# as the folder that holds a header of that name (`#include "ProjectStore.h"`), or by its folder path where it
# names one (`#include "server/ServerWait.h"`). A name that two folders hold is ambiguous and must be included by
# its folder path.
# LOOSE names sources that may still lie in <dir> itself with NO_TOP_SOURCES, while they wait for a move; an entry
# naming no such source is refused, so the list only shrinks.
# Each <layer> is one argument "name: Folder Folder ...", the lowest layer first. Every folder below <dir> must be
# in one layer, so that a new folder is placed before it is used; with NO_TOP_SOURCES no source may lie in <dir>
# itself, outside its folders (it would stand in no layer).
# TOLERATE names includes (a file below <dir> and its line) that go up or close a circle and are still to be
# mended; the check is silent on them and refuses an entry that no longer names such an include, so the list
# only shrinks.
# Stops with FATAL_ERROR naming the file, its line and the two folders. Runs at every configure, and in script mode
# through cmake/CheckFolderLayers.cmake.
function(qv_check_folder_layers)
  cmake_parse_arguments(C "NO_TOP_SOURCES;BY_NAME" "DIR;PREFIX" "LAYERS;TOLERATE;LOOSE" ${ARGN})
  get_filename_component(dir "${C_DIR}" ABSOLUTE)
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" prefix_pattern "${C_PREFIX}")

  # The layer of each folder.
  set(index 0)
  set(all_folders "")
  set(layer_names "")
  foreach(layer_line IN LISTS C_LAYERS)
    if(NOT layer_line MATCHES "^[ ]*([A-Za-z0-9_-]+)[ ]*:(.*)$")
      message(FATAL_ERROR "Folder layers: \"${layer_line}\" is no layer; write \"name: Folder Folder ...\"")
    endif()
    set(name ${CMAKE_MATCH_1})
    string(REGEX MATCHALL "[A-Za-z0-9_]+" folders "${CMAKE_MATCH_2}")
    list(APPEND layer_names ${name})
    foreach(folder IN LISTS folders)
      if(DEFINED layer_of_${folder})
        message(FATAL_ERROR "Folder layers: ${folder} is in two layers")
      endif()
      set(layer_of_${folder} ${index})
      set(layer_name_of_${folder} ${name})
      list(APPEND all_folders ${folder})
    endforeach()
    set(folders_of_${index} ${folders})
    math(EXPR index "${index} + 1")
  endforeach()

  file(GLOB children RELATIVE ${dir} ${dir}/*)
  set(present "")
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${dir}/${child})
      list(APPEND present ${child})
      if(NOT DEFINED layer_of_${child})
        message(FATAL_ERROR "${dir}/${child}: the folder is in no layer; name it in a layer of its README's picture")
      endif()
    endif()
  endforeach()
  foreach(folder IN LISTS all_folders)
    if(NOT folder IN_LIST present)
      message(FATAL_ERROR "Folder layers: ${folder} is named in a layer but there is no ${dir}/${folder}")
    endif()
  endforeach()

  set(tolerated "")
  foreach(entry IN LISTS C_TOLERATE)
    list(APPEND tolerated "${dir}/${entry}")
  endforeach()
  set(tolerated_seen "")

  file(GLOB_RECURSE sources ${dir}/*.h ${dir}/*.cpp ${dir}/*.hpp ${dir}/*.inl)
  # With BY_NAME, the folder of each header name.
  if(C_BY_NAME)
    foreach(source IN LISTS sources)
      file(RELATIVE_PATH rel ${dir} ${source})
      if(rel MATCHES "^([^/]+)/")
        set(folder ${CMAKE_MATCH_1})
        get_filename_component(name ${source} NAME)
        if(DEFINED folder_of_name_${name} AND NOT folder_of_name_${name} STREQUAL folder)
          set(folder_of_name_${name} "")
        else()
          set(folder_of_name_${name} ${folder})
        endif()
      endif()
    endforeach()
  endif()
  set(loose_seen "")
  set(edges "")
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH rel ${dir} ${source})
    if(NOT rel MATCHES "^([^/]+)/")
      if(rel IN_LIST C_LOOSE)
        list(APPEND loose_seen ${rel})
      elseif(C_NO_TOP_SOURCES)
        message(FATAL_ERROR "${source}: a source beside the layered folders of ${dir}, in none of their layers; "
                            "move it into the folder it belongs to")
      endif()
      continue()
    endif()
    set(from ${CMAKE_MATCH_1})
    if(C_BY_NAME)
      file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    else()
      file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"${prefix_pattern}[A-Za-z0-9_]+/")
    endif()
    set(content_read FALSE)
    foreach(include IN LISTS includes)
      if(C_BY_NAME AND include MATCHES "\"([^\"/]+)\"")
        # A header by its name alone: the folder that holds that name, if any (else a library outside <dir>).
        set(name ${CMAKE_MATCH_1})
        if(NOT DEFINED folder_of_name_${name})
          continue()
        endif()
        if(folder_of_name_${name} STREQUAL "")
          message(FATAL_ERROR "${source}: ${include}: two folders of ${dir} hold a header ${name}; include it by "
                              "its folder path")
        endif()
        set(to ${folder_of_name_${name}})
      elseif(include MATCHES "\"${prefix_pattern}([A-Za-z0-9_]+)/")
        set(to ${CMAKE_MATCH_1})
      else()
        continue()
      endif()
      # Same folder, a folder below, or a library outside <dir> that is included by its path.
      if(to STREQUAL from OR NOT DEFINED layer_of_${to})
        continue()
      endif()
      if(layer_of_${to} LESS layer_of_${from})
        continue()
      endif()
      # Upward or within one layer: the line number is needed (for the message or the tolerated list).
      if(NOT content_read)
        file(READ ${source} content)
        set(content_read TRUE)
      endif()
      string(FIND "${content}" "${include}" pos)
      string(SUBSTRING "${content}" 0 ${pos} before)
      string(REGEX MATCHALL "\n" newlines "${before}")
      list(LENGTH newlines line)
      math(EXPR line "${line} + 1")
      set(where "${source}:${line}")
      if(where IN_LIST tolerated)
        list(APPEND tolerated_seen "${where}")
        continue()
      endif()
      if(layer_of_${to} GREATER layer_of_${from})
        message(FATAL_ERROR "${where}: ${C_PREFIX}${from} (layer ${layer_name_of_${from}}) includes ${C_PREFIX}${to} "
                            "(layer ${layer_name_of_${to}}), a higher layer: ${include}\n"
                            "A folder includes only folders of its own layer or below. Let ${C_PREFIX}${from} own a "
                            "small interface that ${C_PREFIX}${to} registers its implementation with, or pass in what "
                            "is needed.")
      endif()
      if(NOT DEFINED edge_${from}_${to})
        set(edge_${from}_${to} "${where}")
        list(APPEND edges_of_${from} ${to})
      endif()
    endforeach()
  endforeach()

  foreach(entry IN LISTS C_LOOSE)
    if(NOT entry IN_LIST loose_seen)
      message(FATAL_ERROR "${dir}/${entry}: allowed to lie beside the layered folders, but there is no such source "
                          "there any more; take it off the list")
    endif()
  endforeach()

  foreach(entry IN LISTS tolerated)
    if(NOT entry IN_LIST tolerated_seen)
      message(FATAL_ERROR "${entry}: tolerated as an include going up or closing a circle, but there is none there "
                          "any more; take it off the list")
    endif()
  endforeach()

  # A circle among the folders of one layer: a depth-first walk from each folder over the edges kept above (all
  # of them within a layer). Folders are small in number; the walk keeps its own stack.
  foreach(start IN LISTS all_folders)
    if(visited_${start})
      continue()
    endif()
    set(stack ${start})
    set(next_${start} 0)
    set(on_stack_${start} TRUE)
    set(visited_${start} TRUE)
    while(stack)
      list(GET stack -1 node)
      list(LENGTH edges_of_${node} count)
      if(next_${node} LESS count)
        list(GET edges_of_${node} ${next_${node}} to)
        math(EXPR next_${node} "${next_${node}} + 1")
        if(on_stack_${to})
          # The circle is the stack from `to` on.
          list(FIND stack ${to} first)
          list(SUBLIST stack ${first} -1 circle)
          list(APPEND circle ${to})
          set(lines "")
          set(previous "")
          foreach(folder IN LISTS circle)
            if(previous)
              string(APPEND lines "\n  ${edge_${previous}_${folder}}: ${C_PREFIX}${previous} includes "
                                  "${C_PREFIX}${folder}")
            endif()
            set(previous ${folder})
          endforeach()
          list(TRANSFORM circle PREPEND "${C_PREFIX}")
          list(JOIN circle " -> " shown)
          message(FATAL_ERROR "Folders of layer ${layer_name_of_${to}} include one another in a circle: "
                              "${shown}${lines}\nOne of them has to stop knowing the other.")
        endif()
        if(NOT visited_${to})
          set(visited_${to} TRUE)
          set(on_stack_${to} TRUE)
          set(next_${to} 0)
          list(APPEND stack ${to})
        endif()
      else()
        set(on_stack_${node} FALSE)
        list(POP_BACK stack)
      endif()
    endwhile()
  endforeach()
endfunction()

# qv_check_shell_layers(DIR <shell>)
#
# The shell's layers as <shell>/Layers.cmake declares them (included by the caller): its folders in
# QV_SHELL_LAYERS, and the sub-folders of each folder named in QV_SHELL_LAYERED_FOLDERS in the layers of
# QV_SHELL_LAYERS_OF_<folder> (a `/` of a nested folder written `_`), each such folder keeping every source in its
# sub-folders. A folder that has sub-folders and is not named there is refused: its sub-folders would stand in no
# layer.
function(qv_check_shell_layers)
  cmake_parse_arguments(C "" "DIR" "" ${ARGN})
  get_filename_component(dir "${C_DIR}" ABSOLUTE)
  qv_check_folder_layers(DIR ${dir} LAYERS ${QV_SHELL_LAYERS} TOLERATE ${QV_SHELL_UPWARD_INCLUDES})
  foreach(folder IN LISTS QV_SHELL_LAYERED_FOLDERS)
    string(REPLACE "/" "_" key "${folder}")
    if(NOT DEFINED QV_SHELL_LAYERS_OF_${key})
      message(FATAL_ERROR "Folder layers: ${folder} is named as layered, but QV_SHELL_LAYERS_OF_${key} is not set")
    endif()
    if(NOT IS_DIRECTORY ${dir}/${folder})
      message(FATAL_ERROR "Folder layers: ${folder} is named as layered but there is no ${dir}/${folder}")
    endif()
    qv_check_folder_layers(DIR ${dir}/${folder} PREFIX "${folder}/" NO_TOP_SOURCES LAYERS ${QV_SHELL_LAYERS_OF_${key}})
  endforeach()
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY ${dir}/${entry} AND entry MATCHES "^(.+)/[^/]+$")
      set(parent ${CMAKE_MATCH_1})
      if(NOT parent IN_LIST QV_SHELL_LAYERED_FOLDERS)
        message(FATAL_ERROR "${dir}/${entry}: ${parent} has sub-folders but no layers for them; name ${parent} in "
                            "QV_SHELL_LAYERED_FOLDERS and its sub-folders' layers in Layers.cmake")
      endif()
    endif()
  endforeach()
endfunction()

# qv_check_engine_layers(DIR <engine>)
#
# The engine's layers as <engine>/Layers.cmake declares them (included by the caller): its folders in
# QV_ENGINE_LAYERS, every header included by its name alone (BY_NAME), no source beside the folders but those
# QV_ENGINE_LOOSE_FILES names while they wait for their move, and no folder below a folder.
function(qv_check_engine_layers)
  cmake_parse_arguments(C "" "DIR" "" ${ARGN})
  get_filename_component(dir "${C_DIR}" ABSOLUTE)
  qv_check_folder_layers(DIR ${dir} BY_NAME NO_TOP_SOURCES LAYERS ${QV_ENGINE_LAYERS} LOOSE ${QV_ENGINE_LOOSE_FILES})
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY ${dir}/${entry} AND entry MATCHES "/")
      message(FATAL_ERROR "${dir}/${entry}: the engine's folders have no sub-folders of their own; give the files "
                          "a folder of the engine's layers")
    endif()
  endforeach()
endfunction()
