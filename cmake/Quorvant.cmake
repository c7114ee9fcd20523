# Shared build helpers.

set(QV_WARNINGS -Wall -Wextra -Wno-unused-parameter)
# CI builds with warnings as errors, so that none creeps in; a developer's own build still finishes with them.
option(QV_WERROR "Stop the build on a compiler warning" OFF)
if(QV_WERROR)
  add_compile_options(-Werror)
endif()

# Debian's hardening, as dpkg-buildflags gives it to Debian's packages (with every feature on: the stack protector,
# fortified functions, format checks; programs bound at start and read-only after relocation), for the optimised code
# the packages are made of: the layers and programs, and what shares their precompiled header (GCC takes it only
# where the flags that define macros agree). The test code is not optimised, and fortified functions need the
# optimiser: it is left as it was. A sanitized build checks memory itself and is left as it is.
set(QV_HARDENING_COMPILE "")
set(QV_HARDENING_LINK "")
if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  find_program(QV_DPKG_BUILDFLAGS dpkg-buildflags)
  if(QV_DPKG_BUILDFLAGS)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                              ${QV_DPKG_BUILDFLAGS} --get ${kind}
                      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
      endif()
      separate_arguments(flags UNIX_COMMAND "${flags}")
      # The optimisation and debug information are the build type's; the folder-name maps are for building from a
      # Debian source package.
      list(FILTER flags EXCLUDE REGEX "^-(g|O)|prefix-map=")
      if(kind STREQUAL "LDFLAGS")
        list(APPEND QV_HARDENING_LINK ${flags})
      else()
        list(APPEND QV_HARDENING_COMPILE ${flags})
      endif()
    endforeach()
  else()
    # What dpkg-buildflags of Debian 12 gives.
    set(QV_HARDENING_COMPILE -fstack-protector-strong -Wformat -Werror=format-security -Wdate-time
                             -D_FORTIFY_SOURCE=2)
    set(QV_HARDENING_LINK -Wl,-z,relro -Wl,-z,now)
  endif()
  # Fortified functions need the optimiser, which a build for the debugger leaves out.
  list(TRANSFORM QV_HARDENING_COMPILE REPLACE "^(-D_FORTIFY_SOURCE.*)$" "$<$<NOT:$<CONFIG:Debug>>:\\1>")
endif()

# qv_harden(<targets...>): compiles the targets with the hardening above; programs are linked with it too.
function(qv_harden)
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE ${QV_HARDENING_COMPILE})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_link_options(${target} PRIVATE ${QV_HARDENING_LINK})
    endif()
  endforeach()
endfunction()

# Tests keep line tables only (enough for a backtrace to name file and line) unless the build is for debugging:
# full debug information costs half as much again as the code itself to compile. Test code is not optimised: it
# calls the optimised libraries for anything that takes time, and optimising it cost a sixth of its compile time.
if(QV_LINE_TABLES)
  set(QV_TEST_DEBUG_INFO $<$<NOT:$<CONFIG:Debug>>:-g1 -O0>)
else()
  set(QV_TEST_DEBUG_INFO $<$<NOT:$<CONFIG:Debug>>:-g0 -O0>)
endif()

# Unity builds: each library and test binary compiles its sources in batches, so that the Qt, GoogleTest and
# standard headers are read once a batch instead of once a file. Sources of one target then share a translation
# unit, so names local to a file (anonymous namespaces, statics, macros) must not repeat within the target; the
# README's build notes say how to find and resolve a clash. QV_UNITY_BATCH_SIZE 0 puts a whole target in one
# batch, which shows every clash at once.
option(QV_UNITY_BUILD "Compile the sources of each library in batches" ON)
# The test binaries are batched too; their sources keep their helpers in a namespace of their own (see qv_test_area).
option(QV_UNITY_TESTS "Compile the sources of each test binary in batches too" ON)
# Batches of 16: a fifth less compile time than batches of 8 for the libraries but the engine, whose time is in a few
# large sources.
set(QV_UNITY_BATCH_SIZE 16 CACHE STRING "Sources in one unity batch (0: the whole target)")
# The shell's windows and dialogs instantiate the same Qt and standard templates in every source, and in batches of 8
# generated their code again in each of its fifty batches: a batch of 32 sources compiles in two thirds of the time of
# its four batches of 8, and batches of 64 take a tenth less again than batches of 32. The shell is a quarter of a
# build.
set(QV_UNITY_SHELL_BATCH_SIZE 64 CACHE STRING "Sources in one unity batch of the shell library (0: the whole target)")
# Test sources keep their code in a namespace of their own (see qv_test_area), so batches of them cannot clash, and
# unoptimised, a batch spends most of its time reading headers and loading the precompiled ones: batches of 64 take a
# third less processor time than batches of 16. The batches decide which tests share an entry's process.
set(QV_UNITY_TEST_BATCH_SIZE 64 CACHE STRING "Sources in one unity batch of a test binary (0: the whole binary)")

# qv_unity(<target>)
# Turns the batched build on for <target>; its later sources are taken in as they come.
function(qv_unity target)
  if(QV_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QV_UNITY_BATCH_SIZE})
  endif()
endfunction()

# qv_share_pch(<donor> <targets...>)
# The targets use the donor's precompiled header instead of compiling the same one of their own: every target linking
# qel inherits its header list, and each compiled it again. GCC takes a precompiled header only where the flags that
# shape it agree (it warns and reads the headers instead), so optimised code shares qel's and the unoptimised test
# code shares qv_testmain's.
function(qv_share_pch donor)
  foreach(target IN LISTS ARGN)
    set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${donor})
  endforeach()
  # Optimised code, compiled as the header it shares was.
  if(NOT donor STREQUAL "qv_testmain")
    qv_harden(${ARGN})
  endif()
endfunction()

# qv_layer(<name> DIR <dir> DEPS <libs...> [PCH <headers...>])
# A static library made of every source below <dir>; new files are picked up without editing lists. A layer naming
# PCH headers compiles a precompiled header of its own, qel's and these; a layer that lists it among its DEPS shares
# that one (the nearest such), every other layer qel's.
function(qv_layer name)
  cmake_parse_arguments(L "" "DIR" "DEPS;PCH" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${L_DIR}/*.cpp ${L_DIR}/*.h)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${L_DIR})
  target_link_libraries(${name} PUBLIC ${L_DEPS})
  target_compile_options(${name} PRIVATE ${QV_WARNINGS})
  qv_unity(${name})
  if(L_PCH OR name STREQUAL "qel")
    qv_harden(${name})
  endif()
  if(L_PCH)
    target_precompile_headers(${name} PRIVATE ${L_PCH})
    set_property(GLOBAL APPEND PROPERTY QV_PCH_DONORS ${name})
  elseif(NOT name STREQUAL "qel")
    set(donor qel)
    get_property(donors GLOBAL PROPERTY QV_PCH_DONORS)
    foreach(candidate IN LISTS donors)
      if(candidate IN_LIST L_DEPS)
        set(donor ${candidate})
      endif()
    endforeach()
    qv_share_pch(${donor} ${name})
  endif()
endfunction()

# qv_test_area(<area> DEPS <libs...> [ALONE <gtest filters...>] [EACH_ALONE] [CHILDREN <gtest filters...>]
#              [PER_ENTRY <n>] [COST <n>])
# One test binary per area, made of every test source in tests/<area>, run as ctest tests labelled <area>: one, or
# for an area of more than QV_TESTS_PER_ENTRY tests (PER_ENTRY for this area: slow tests want fewer) several
# (<area>/1-of-N …), each running a share of its tests. COST ranks an entry's time against the others' for ctest,
# which starts the costliest first (a fresh build has no times of its own yet), so that the run does not end waiting
# for a long one; by default it is the number of the entry's tests.
# Tests named by ALONE (gtest filter patterns) run each in a process of their own, with a timeout of their own,
# and not in the area's run; EACH_ALONE does that for every test of the area. Scans with SANE's test device go
# there: one backend hang must not stall the tests around it. CHILDREN names tests that only run as child processes
# that other tests of the area start: the area's own run leaves them out, so the test summary does not count them.
# Every run writes its gtest results under test-results/, from which scripts/test counts passed, failed, skipped and
# disabled tests.
set(QV_TEST_RESULTS_DIR ${CMAKE_BINARY_DIR}/test-results)
set(QV_TESTS_PER_ENTRY 100 CACHE STRING "Tests of an area in one ctest entry; an area of more runs in several entries")
# A target whose sources declare no Qt meta-object has nothing for moc, yet AUTOMOC still compiles an empty file of its
# own for it, and that file pays for loading the whole precompiled header: seconds of a build for nothing.
function(qv_moc_only_where_needed target)
  set(files "")
  foreach(src IN LISTS ARGN)
    get_filename_component(src ${src} ABSOLUTE)
    list(APPEND files ${src})
    # AUTOMOC reads the header beside a source too.
    get_filename_component(dir ${src} DIRECTORY)
    get_filename_component(base ${src} NAME_WLE)
    if(EXISTS ${dir}/${base}.h)
      list(APPEND files ${dir}/${base}.h)
    endif()
  endforeach()
  foreach(src IN LISTS files)
    file(STRINGS ${src} meta REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|#include \".*\\.moc\"" LIMIT_COUNT 1)
    if(meta)
      return()
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

function(qv_test_area area)
  cmake_parse_arguments(T "EACH_ALONE" "PER_ENTRY;COST" "DEPS;ALONE;CHILDREN" ${ARGN})
  if(NOT T_PER_ENTRY)
    set(T_PER_ENTRY ${QV_TESTS_PER_ENTRY})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.cpp
                                           ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.h)
  # Helpers that several areas share are compiled once, in their support library.
  get_property(shared GLOBAL PROPERTY QV_TEST_SUPPORT_SOURCES)
  if(shared)
    list(REMOVE_ITEM srcs ${shared})
  endif()
  if(NOT srcs)
    return()
  endif()
  set(target ${area}_tests)
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE qv_testmain ${T_DEPS} GTest::gtest GTest::gmock)
  target_compile_options(${target} PRIVATE ${QV_WARNINGS} ${QV_TEST_DEBUG_INFO})
  qv_share_pch(qv_testmain ${target})
  qv_moc_only_where_needed(${target} ${srcs})
  # Each test source keeps its own code in `namespace QV_FILE_NS { … }`: in a batch that is a namespace of the file's
  # own, so its helpers and fixtures never meet the same names from the other files of the batch; compiled alone it
  # is an anonymous namespace.
  foreach(src IN LISTS srcs)
    if(src MATCHES "Tests?\\.cpp$")
      file(STRINGS ${src} wrapped REGEX "^namespace QV_FILE_NS {" LIMIT_COUNT 1)
      if(NOT wrapped)
        message(FATAL_ERROR "${src}: put the file's code (after its includes) in `namespace QV_FILE_NS { … }`")
      endif()
    endif()
  endforeach()
  if(QV_UNITY_TESTS AND QV_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QV_UNITY_TEST_BATCH_SIZE}
                                               UNITY_BUILD_UNIQUE_ID QV_FILE_NS)
    # A batch includes each test source, so GCC takes it for a header and warns of every test class (in the file's
    # named namespace) whose fixture sits in the file's anonymous namespace, as a header's type would break the
    # one-definition rule when two translation units include it. A test source is compiled once, in one batch, and
    # compiled alone it is the main file, where GCC does not warn: the warning is off for the batches only.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  else()
    target_compile_definitions(${target} PRIVATE QV_FILE_NS=)
  endif()
  target_compile_definitions(${target} PRIVATE QV_SOURCE_DIR="${QV_SOURCE_DIR}")
  # Each ctest entry writes a result file of its own name: gtest picks a free name in a folder when it starts, so
  # entries of one binary running at once would take the same one and write over each other's results.
  set(base_env "QT_QPA_PLATFORM=offscreen;QT_FATAL_WARNINGS=0")
  set(env "${base_env};GTEST_OUTPUT=xml:${QV_TEST_RESULTS_DIR}/")
  if(T_EACH_ALONE)
    include(GoogleTest)
    # Children are no entries of their own (disabled ones would be listed as disabled tests).
    set(children "*")
    if(T_CHILDREN)
      list(JOIN T_CHILDREN ":" children)
      set(children "-${children}")
    endif()
    gtest_discover_tests(${target} EXTRA_ARGS --gtest_brief=1 DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         TEST_FILTER ${children}
                         XML_OUTPUT_DIR ${QV_TEST_RESULTS_DIR}
                         PROPERTIES LABELS ${area} ENVIRONMENT "${base_env}" TIMEOUT 300)
    return()
  endif()
  set(filter "")
  if(T_ALONE OR T_CHILDREN)
    set(left_out ${T_ALONE} ${T_CHILDREN})
    list(JOIN left_out ":" left_out)
    set(filter "--gtest_filter=-${left_out}")
  endif()
  if(T_ALONE)
    foreach(pattern IN LISTS T_ALONE)
      string(MAKE_C_IDENTIFIER "${pattern}" result_name)
      add_test(NAME ${area}/${pattern} COMMAND ${target} --gtest_brief=1 --gtest_filter=${pattern})
      set_tests_properties(${area}/${pattern} PROPERTIES LABELS ${area} TIMEOUT 300 ENVIRONMENT
                           "${base_env};GTEST_OUTPUT=xml:${QV_TEST_RESULTS_DIR}/${target}-${result_name}.xml")
    endforeach()
  endif()
  # The area's own run is dealt out over entries of about QV_TESTS_PER_ENTRY tests each, which ctest runs side by
  # side: gtest's sharding gives each test to exactly one entry, in turn, so a slow suite spreads over all of them
  # and a test added later lands in one with no list to edit. The count of tests is read from the sources when
  # configuring; one that is off only changes how many entries there are, never which tests run.
  set(tests 0)
  foreach(src IN LISTS srcs)
    file(STRINGS ${src} found REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\(")
    list(LENGTH found n)
    math(EXPR tests "${tests} + ${n}")
  endforeach()
  math(EXPR shards "(${tests} + ${T_PER_ENTRY} - 1) / ${T_PER_ENTRY}")
  if(shards LESS 1)
    set(shards 1)
  endif()
  # An entry's tests are a few minutes' work at most; ctest starts the costliest entries first, so that the last
  # entries to end are short ones.
  math(EXPR cost "${tests} / ${shards}")
  if(T_COST)
    set(cost ${T_COST})
  endif()
  if(shards EQUAL 1)
    add_test(NAME ${area} COMMAND ${target} --gtest_brief=1 ${filter})
    set_tests_properties(${area} PROPERTIES LABELS ${area} ENVIRONMENT "${env}" TIMEOUT 900 COST ${cost})
    return()
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(name ${area}/${number}-of-${shards})
    add_test(NAME ${name} COMMAND ${target} --gtest_brief=1 ${filter})
    # Each entry writes a result file of its own (see above); the test binary takes the sharding variables out of
    # its environment before the first test, so that the children a test starts of the same binary run whole.
    set_tests_properties(${name} PROPERTIES LABELS ${area} TIMEOUT 900 COST ${cost} ENVIRONMENT
      "${base_env};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index};GTEST_OUTPUT=xml:${QV_TEST_RESULTS_DIR}/${target}-${number}-of-${shards}.xml")
  endforeach()
endfunction()

# qv_test_support(<name> SOURCES <files...> DEPS <libs...>)
# A static library of test helpers that several areas use, compiled once; the areas link it instead of compiling
# its sources again, and the area whose folder holds them leaves them out of its own binary.
function(qv_test_support name)
  cmake_parse_arguments(S "" "" "SOURCES;DEPS" ${ARGN})
  set(srcs "")
  foreach(src IN LISTS S_SOURCES)
    get_filename_component(src ${src} ABSOLUTE)
    list(APPEND srcs ${src})
  endforeach()
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC ${S_DEPS} GTest::gtest)
  target_compile_options(${name} PRIVATE ${QV_WARNINGS} ${QV_TEST_DEBUG_INFO})
  # One that does not link qv_testmain lacks some of its macros and keeps a header of its own.
  if(qv_testmain IN_LIST S_DEPS)
    qv_share_pch(qv_testmain ${name})
  endif()
  qv_moc_only_where_needed(${name} ${srcs})
  set_property(GLOBAL APPEND PROPERTY QV_TEST_SUPPORT_SOURCES ${srcs})
endfunction()

# qv_collect_link_closure(<target> <out-var>)
# Every library that linking <target> brings in, through static libraries and imported targets alike.
function(qv_collect_link_closure target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(type ${current} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(own ${current} LINK_LIBRARIES)
      if(own)
        list(APPEND links ${own})
      endif()
    endif()
    get_target_property(iface ${current} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND links ${iface})
    endif()
    foreach(link IN LISTS links)
      # Generator expressions name their libraries inside ($<LINK_ONLY:Qt6::Core>, $<$<CONFIG:Debug>:x>).
      string(REGEX MATCHALL "[A-Za-z0-9_.+-]+::[A-Za-z0-9_.+-]+|[A-Za-z0-9_.+-]+" names "${link}")
      foreach(name IN LISTS names)
        if(TARGET ${name} AND NOT name IN_LIST seen)
          list(APPEND queue ${name})
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# qv_forbid_links(TARGETS <targets...> FORBIDDEN <libraries...>)
# Stops the configuration when one of the targets links one of the libraries, directly or through another.
function(qv_forbid_links)
  cmake_parse_arguments(F "" "REASON" "TARGETS;FORBIDDEN" ${ARGN})
  if(NOT F_REASON)
    set(F_REASON "it has to run where there is no display")
  endif()
  foreach(target IN LISTS F_TARGETS)
    if(NOT TARGET ${target})
      continue()
    endif()
    qv_collect_link_closure(${target} closure)
    foreach(forbidden IN LISTS F_FORBIDDEN)
      if(forbidden IN_LIST closure)
        message(FATAL_ERROR "${target} links ${forbidden}, which it must not: ${F_REASON}.")
      endif()
    endforeach()
  endforeach()
endfunction()
