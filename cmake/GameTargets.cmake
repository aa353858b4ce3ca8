# Helpers that keep each folder's CMakeLists to a line or two.
#
# Components register themselves with static initialisers, so every library
# of ours is always linked whole (WHOLE_ARCHIVE), everywhere; mixing whole
# and plain links of one library is an error in CMake, so no one links ours
# plainly.

# Marks a library as one of ours (linked whole by every consumer).
function(game_mark_library name)
  set_property(GLOBAL APPEND PROPERTY GAME_ALL_LIBRARIES ${name})
endfunction()

# Links `deps` to `target` with the given scope: ours whole, others plainly.
function(game_link target scope)
  get_property(ours GLOBAL PROPERTY GAME_ALL_LIBRARIES)
  set(deps ${ARGN})
  list(REMOVE_DUPLICATES deps)
  foreach(dep ${deps})
    if(dep IN_LIST ours)
      target_link_libraries(${target} ${scope} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${dep}>")
    else()
      target_link_libraries(${target} ${scope} ${dep})
    endif()
  endforeach()
endfunction()

# game_library(NAME DIR [DEPS ...]): a static library of every .cpp under DIR
# (recursively), public include root src/.
function(game_library name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  game_link(${name} PUBLIC ${ARGN})
  game_mark_library(${name})
endfunction()

# game_library_flat(NAME DIR [DEPS ...]): the same with only the .cpp files
# directly in DIR, for folders whose subfolders build libraries of their own
# (e.g. a model in platform/render and its OpenGL drawing in
# platform/render/gl). Subfolders with a CMakeLists.txt are added.
function(game_library_flat name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  game_link(${name} PUBLIC ${ARGN})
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

# game_test(NAME DIR LIBS...): one GoogleTest binary of every .cpp under
# DIR, with the shared test support and the given libraries.
function(game_test name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE test_support GTest::gtest GTest::gmock)
  game_link(${name} PRIVATE ${ARGN})
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    PROPERTIES ENVIRONMENT "GAME_CONTENT_DIR=${CMAKE_SOURCE_DIR}/content;GAME_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
endfunction()
