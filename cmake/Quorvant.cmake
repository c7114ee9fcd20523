# Shared build helpers.

set(QV_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# qv_layer(<name> DIR <dir> DEPS <libs...>)
# A static library made of every source below <dir>; new files are picked up without editing lists.
function(qv_layer name)
  cmake_parse_arguments(L "" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${L_DIR}/*.cpp ${L_DIR}/*.h)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${L_DIR})
  target_link_libraries(${name} PUBLIC ${L_DEPS})
  target_compile_options(${name} PRIVATE ${QV_WARNINGS})
endfunction()

# qv_test_area(<area> DEPS <libs...>)
# One test binary per area, made of every test source in tests/<area>, run as one ctest test labelled <area>.
function(qv_test_area area)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.cpp
                                           ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.h)
  if(NOT srcs)
    return()
  endif()
  set(target ${area}_tests)
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE qv_testmain ${T_DEPS} GTest::gtest GTest::gmock)
  target_compile_options(${target} PRIVATE ${QV_WARNINGS})
  target_compile_definitions(${target} PRIVATE QV_SOURCE_DIR="${QV_SOURCE_DIR}")
  add_test(NAME ${area} COMMAND ${target} --gtest_brief=1)
  set_tests_properties(${area} PROPERTIES LABELS ${area}
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_FATAL_WARNINGS=0"
                       TIMEOUT 900)
endfunction()
