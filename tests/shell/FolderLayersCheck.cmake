# The check that keeps the shell's folders in layers, run on the shell as it stands and on scratch copies of it
# with one wrong include each:
#   cmake -DSOURCE_DIR=<repository> -DSCRATCH=<folder> -P tests/shell/FolderLayersCheck.cmake
# Every case runs the check in a process of its own, as the configure would, and reads its message.
cmake_minimum_required(VERSION 3.25)
set(shell ${SOURCE_DIR}/shell)
set(check ${SOURCE_DIR}/cmake/CheckFolderLayers.cmake)
include(${shell}/Layers.cmake)
set(failures 0)

macro(fail text)
  message(SEND_ERROR "${text}")
  math(EXPR failures "${failures} + 1")
endmacro()

# Runs the check on <dir> with the layers file <layers>; <out> gets its messages, <result> its exit code.
function(run_check dir layers result out)
  execute_process(COMMAND ${CMAKE_COMMAND} -DDIR=${dir} -DLAYERS_FILE=${layers} -P ${check}
                  RESULT_VARIABLE code OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  # CMake wraps long messages; the words are what matter.
  string(REGEX REPLACE "[ \n]+" " " text "${stdout}${stderr}")
  set(${result} ${code} PARENT_SCOPE)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A fresh copy of the shell's sources.
function(scratch_copy)
  file(REMOVE_RECURSE ${SCRATCH})
  file(MAKE_DIRECTORY ${SCRATCH})
  file(COPY ${shell}/ DESTINATION ${SCRATCH} FILES_MATCHING PATTERN "*.h" PATTERN "*.cpp" PATTERN "*.cmake")
endfunction()

# Appends an include to the first source of <folder> in the scratch copy; <where> gets "file:line".
function(append_include folder header where)
  file(GLOB_RECURSE sources RELATIVE ${SCRATCH} ${SCRATCH}/${folder}/*.cpp)
  list(SORT sources)
  list(GET sources 0 source)
  file(READ ${SCRATCH}/${source} content)
  if(NOT content MATCHES "\n$")
    string(APPEND content "\n")
  endif()
  string(REGEX MATCHALL "\n" newlines "${content}")
  list(LENGTH newlines line)
  math(EXPR line "${line} + 1")
  file(WRITE ${SCRATCH}/${source} "${content}#include \"${header}\"\n")
  set(${where} "${SCRATCH}/${source}:${line}" PARENT_SCOPE)
endfunction()

# A header of a folder, for an include that names a real file.
function(first_header folder out)
  file(GLOB headers RELATIVE ${shell} ${shell}/${folder}/*.h)
  list(SORT headers)
  list(GET headers 0 header)
  set(${out} ${header} PARENT_SCOPE)
endfunction()

# The layers' folders, lowest layer first.
set(layer_folders "")
set(layer_names "")
foreach(layer_line IN LISTS QV_SHELL_LAYERS)
  string(REGEX MATCH "^[ ]*([A-Za-z0-9_-]+)[ ]*:(.*)$" _ "${layer_line}")
  set(name ${CMAKE_MATCH_1})
  list(APPEND layer_names ${name})
  string(REGEX MATCHALL "[A-Za-z0-9_]+" folders "${CMAKE_MATCH_2}")
  set(folders_${name} ${folders})
endforeach()
list(GET layer_names 0 bottom)
list(GET layer_names -1 top)
list(GET folders_${bottom} 0 low_folder)
list(GET folders_${top} 0 high_folder)

# The shell as it stands keeps its layers.
run_check(${shell} ${shell}/Layers.cmake code text)
if(NOT code EQUAL 0)
  fail("The shell breaks its layers: ${text}")
endif()

# An include from the lowest layer up to the top one is refused, naming file, line and both folders.
scratch_copy()
first_header(${high_folder} high_header)
append_include(${low_folder} ${high_header} where)
run_check(${SCRATCH} ${SCRATCH}/Layers.cmake code text)
set(expected "${where}: ${low_folder} (layer ${bottom}) includes ${high_folder} (layer ${top}), a higher layer")
string(FIND "${text}" "${expected}" found)
if(code EQUAL 0 OR found EQUAL -1)
  fail("An upward include was not refused as expected (\"${expected}\"): exit ${code}: ${text}")
endif()

# Two folders of one layer that include each other are refused, naming the circle and where it closes.
foreach(layer IN LISTS layer_names)
  list(LENGTH folders_${layer} count)
  if(count GREATER 1)
    list(GET folders_${layer} 0 first)
    list(GET folders_${layer} 1 second)
    break()
  endif()
endforeach()
scratch_copy()
first_header(${second} second_header)
first_header(${first} first_header)
append_include(${first} ${second_header} first_where)
append_include(${second} ${first_header} second_where)
run_check(${SCRATCH} ${SCRATCH}/Layers.cmake code text)
if(code EQUAL 0 OR NOT text MATCHES "include one another in a circle: (${first} -> ${second} -> ${first}|${second} -> ${first} -> ${second})")
  fail("A circle of ${first} and ${second} was not refused: exit ${code}: ${text}")
endif()

# A folder that no layer names is refused: a new folder is placed before it is used.
scratch_copy()
file(WRITE ${SCRATCH}/Unplaced/Unplaced.h "#pragma once\n")
run_check(${SCRATCH} ${SCRATCH}/Layers.cmake code text)
if(code EQUAL 0 OR NOT text MATCHES "Unplaced: the folder is in no layer")
  fail("A folder in no layer was not refused: exit ${code}: ${text}")
endif()

# A tolerated include that is mended must leave the list, so that the list only shrinks.
scratch_copy()
file(APPEND ${SCRATCH}/Layers.cmake "list(APPEND QV_SHELL_UPWARD_INCLUDES ${low_folder}/Gone.cpp:1)\n")
run_check(${SCRATCH} ${SCRATCH}/Layers.cmake code text)
if(code EQUAL 0 OR NOT text MATCHES "${low_folder}/Gone.cpp:1: tolerated as an include going up")
  fail("A stale entry of the tolerated list was not refused: exit ${code}: ${text}")
endif()
file(REMOVE_RECURSE ${SCRATCH})

# The README's picture names the same folders in the same layers: each layer is a table row
# "| `layer` | `Folder`, `Folder` | ...".
file(STRINGS ${shell}/README.md rows REGEX "^\\| `[A-Za-z0-9_-]+` \\|")
set(readme_layers "")
foreach(row IN LISTS rows)
  string(REGEX MATCH "^\\| `([A-Za-z0-9_-]+)` \\|([^|]*)\\|" _ "${row}")
  set(layer ${CMAKE_MATCH_1})
  set(cell "${CMAKE_MATCH_2}")
  string(REGEX MATCHALL "`[A-Za-z0-9_]+`" shown "${cell}")
  string(REPLACE "`" "" shown "${shown}")
  list(APPEND readme_layers ${layer})
  set(sorted_shown ${shown})
  list(SORT sorted_shown)
  set(sorted_declared ${folders_${layer}})
  list(SORT sorted_declared)
  if(NOT sorted_shown STREQUAL sorted_declared)
    fail("shell/README.md shows layer ${layer} as \"${shown}\", Layers.cmake as \"${folders_${layer}}\"")
  endif()
endforeach()
# Top first in the picture, as it is drawn.
list(REVERSE readme_layers)
if(NOT readme_layers STREQUAL layer_names)
  fail("shell/README.md draws the layers ${readme_layers} (bottom first), Layers.cmake declares ${layer_names}")
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) of the folder layer check failed")
endif()
message(STATUS "The folder layer check holds on the shell and refuses every wrong include it was given")
