# What the checks of the folders' layers (tests/shell, tests/engine) share: included by each with `tree` set to the
# folder whose layers it checks, `check` to cmake/CheckFolderLayers.cmake and SCRATCH to its scratch folder.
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

# A fresh copy of the tree's sources.
function(scratch_copy)
  file(REMOVE_RECURSE ${SCRATCH})
  file(MAKE_DIRECTORY ${SCRATCH})
  file(COPY ${tree}/ DESTINATION ${SCRATCH} FILES_MATCHING PATTERN "*.h" PATTERN "*.cpp" PATTERN "*.cmake")
endfunction()

# Appends `#include "<text>"` to the first source of <folder> in the scratch copy; <where> gets "file:line".
function(append_include folder text where)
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
  file(WRITE ${SCRATCH}/${source} "${content}#include \"${text}\"\n")
  set(${where} "${SCRATCH}/${source}:${line}" PARENT_SCOPE)
endfunction()
