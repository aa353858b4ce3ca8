# Helpers that keep each folder's CMakeLists to a line or two.
#
# Components register themselves with static initialisers, so every library
# of ours must be linked whole (--whole-archive) into each executable, and
# exactly once: our libraries therefore never link each other. They record
# their dependencies on ours in the GAME_DEPS property instead, and
# executables link the whole closure once (game_link).
#
# Ours: engine_core, test_support and every platform_* and game_* library.

function(_game_is_ours dep out)
  if(dep MATCHES "^(engine_core|test_support|platform_[A-Za-z0-9_]+|game_[A-Za-z0-9_]+)$")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Dependencies of a library of ours: ours are recorded (and their include
# folders used), others linked publicly.
function(game_library_deps name)
  foreach(dep ${ARGN})
    _game_is_ours(${dep} ours)
    if(ours)
      set_property(TARGET ${name} APPEND PROPERTY GAME_DEPS ${dep})
      target_include_directories(${name} PUBLIC $<TARGET_PROPERTY:${dep},INTERFACE_INCLUDE_DIRECTORIES>)
      target_compile_definitions(${name} PUBLIC $<TARGET_PROPERTY:${dep},INTERFACE_COMPILE_DEFINITIONS>)
    else()
      target_link_libraries(${name} PUBLIC ${dep})
    endif()
  endforeach()
endfunction()

# A folder may be mid-way to its first source file: keep the tree building.
function(_game_sources_or_placeholder name var)
  if(NOT ${var})
    set(placeholder ${CMAKE_CURRENT_BINARY_DIR}/${name}_placeholder.cpp)
    if(NOT EXISTS ${placeholder})
      file(WRITE ${placeholder} "// ${name} has no sources yet\n")
    endif()
    set(${var} ${placeholder} PARENT_SCOPE)
  endif()
endfunction()

function(game_mark_library name)
  set_property(GLOBAL APPEND PROPERTY GAME_ALL_LIBRARIES ${name})
endfunction()

# The closure of our libraries reachable from `libs`, each once.
function(_game_closure out)
  set(result "")
  set(todo ${ARGN})
  while(todo)
    list(POP_FRONT todo lib)
    if(NOT lib IN_LIST result)
      list(APPEND result ${lib})
      if(TARGET ${lib})
        get_property(deps TARGET ${lib} PROPERTY GAME_DEPS)
        list(APPEND todo ${deps})
      endif()
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Links an executable with `deps`: our libraries (and everything of ours they
# need) whole and once, others plainly.
function(game_link target scope)
  set(ours_list "")
  foreach(dep ${ARGN})
    _game_is_ours(${dep} ours)
    if(ours)
      list(APPEND ours_list ${dep})
    else()
      target_link_libraries(${target} ${scope} ${dep})
    endif()
  endforeach()
  _game_closure(closure ${ours_list})
  foreach(lib ${closure})
    target_link_libraries(${target} ${scope} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
endfunction()

# game_library(NAME DIR [DEPS ...]): a static library of every .cpp under DIR
# (recursively), public include root src/.
function(game_library name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  _game_sources_or_placeholder(${name} sources)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  game_library_deps(${name} ${ARGN})
  game_mark_library(${name})
endfunction()

# game_library_flat(NAME DIR [DEPS ...]): the same with only the .cpp files
# directly in DIR, for folders whose subfolders build libraries of their own
# (e.g. a model in platform/render and its OpenGL drawing in
# platform/render/gl). Subfolders with a CMakeLists.txt are added.
function(game_library_flat name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  _game_sources_or_placeholder(${name} sources)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  game_library_deps(${name} ${ARGN})
  game_mark_library(${name})
  file(GLOB subdirs LIST_DIRECTORIES true ${dir}/*)
  foreach(sub ${subdirs})
    if(IS_DIRECTORY ${sub} AND EXISTS ${sub}/CMakeLists.txt)
      add_subdirectory(${sub})
    endif()
  endforeach()
endfunction()

# Every library made with game_library, in the order they were declared.
function(game_all_libraries out)
  get_property(libs GLOBAL PROPERTY GAME_ALL_LIBRARIES)
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# game_test(NAME DIR LIBS...): one GoogleTest binary of every .cpp under DIR,
# with the shared test support and the given libraries.
function(game_test name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
  game_link(${name} PRIVATE test_support ${ARGN})
  # Where the content and the built binaries are (the environment variables
  # GAME_CONTENT_DIR and GAME_BIN_DIR override them).
  target_compile_definitions(${name} PRIVATE GAME_TEST_CONTENT_DIR="${CMAKE_SOURCE_DIR}/content"
                                             GAME_TEST_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  include(GoogleTest)
  # Suites named Windowed* drive the game in a real window on a software
  # renderer with keys and focus changes injected in wall-clock time; other
  # tests running beside them starve its frames and the injected input lands
  # late, so they run alone.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                       TEST_FILTER "-Windowed*")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                       TEST_FILTER "Windowed*" PROPERTIES RUN_SERIAL TRUE)
endfunction()

# Stops the configure step when our libraries depend on each other in a
# circle (a lower layer reaching a higher one), naming the circle.
function(_game_visit lib path)
  get_property(state GLOBAL PROPERTY _GAME_VISIT_${lib})
  if(state STREQUAL "done")
    return()
  endif()
  if(state STREQUAL "open")
    list(FIND path ${lib} at)
    list(SUBLIST path ${at} -1 circle)
    list(APPEND circle ${lib})
    string(REPLACE ";" " -> " circle "${circle}")
    message(FATAL_ERROR "Dependency cycle between our libraries: ${circle}")
  endif()
  set_property(GLOBAL PROPERTY _GAME_VISIT_${lib} open)
  list(APPEND path ${lib})
  if(TARGET ${lib})
    get_property(deps TARGET ${lib} PROPERTY GAME_DEPS)
    foreach(dep ${deps})
      _game_visit(${dep} "${path}")
    endforeach()
  endif()
  set_property(GLOBAL PROPERTY _GAME_VISIT_${lib} done)
endfunction()

function(game_check_cycles)
  get_property(libs GLOBAL PROPERTY GAME_ALL_LIBRARIES)
  foreach(lib ${libs} test_support)
    _game_visit(${lib} "")
  endforeach()
endfunction()
