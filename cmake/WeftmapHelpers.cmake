# Build helpers shared by every folder.

function(weftmap_setup_warnings_and_sanitizers)
  # vptr checks need the type information of classes that live in the other
  # module (the host checks the plug-in's interface type), which hidden
  # visibility keeps apart; the other checks stay on.
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options(-Wall -Wextra -Wpedantic)
    if(WEFTMAP_BUILD_FUZZERS)
      add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer)
      # The shared runtime lets the host and plug-in libraries resolve it at link time.
      add_link_options(-fsanitize=address,undefined -shared-libasan)
    elseif(WEFTMAP_SANITIZE)
      add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
      add_link_options(-fsanitize=address,undefined)
    endif()
  elseif(MSVC)
    add_compile_options(/W4 /permissive-)
  endif()
  # The debug log file shows an empty message context ("(:0, )") in every build
  # type, not only where Qt leaves it out by default.
  add_compile_definitions(QT_NO_FOREACH QT_NO_CAST_FROM_BYTEARRAY QT_NO_MESSAGELOGCONTEXT)
endfunction()

# The plug-in's subsystem libraries, all of which go into the plug-in module.
set_property(GLOBAL PROPERTY WEFTMAP_PLUGIN_PARTS "")

# weftmap_add_part(NAME LINKS...): a static library of one plug-in subsystem,
# built from every source in the current folder, linking what it uses (the
# parts below it, Qt modules, the core). Symbols stay hidden unless marked for
# export.
function(weftmap_add_part name)
  cmake_parse_arguments(P "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE WEFTMAP_BUILDING_PLUGIN)
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PUBLIC ${P_LINKS})
  set_property(GLOBAL APPEND PROPERTY WEFTMAP_PLUGIN_PARTS ${name})
endfunction()

# The shared library the host loads: every part, whole, so that exported symbols
# of any part (the span slider's version, for one) survive the link.
function(weftmap_add_plugin_module)
  get_property(parts GLOBAL PROPERTY WEFTMAP_PLUGIN_PARTS)
  add_library(weftmap_plugin SHARED ${PROJECT_SOURCE_DIR}/plugin/module/exports.cpp)
  target_include_directories(weftmap_plugin PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(weftmap_plugin PRIVATE WEFTMAP_BUILDING_PLUGIN)
  set_target_properties(weftmap_plugin PROPERTIES
      PREFIX "" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
      LIBRARY_OUTPUT_DIRECTORY ${WEFTMAP_PLUGIN_DIR}
      RUNTIME_OUTPUT_DIRECTORY ${WEFTMAP_PLUGIN_DIR})
  if(MSVC)
    foreach(p ${parts})
      target_link_options(weftmap_plugin PRIVATE /WHOLEARCHIVE:${p})
    endforeach()
    target_link_libraries(weftmap_plugin PRIVATE ${parts})
  else()
    target_link_libraries(weftmap_plugin PRIVATE
        -Wl,--whole-archive ${parts} -Wl,--no-whole-archive)
    foreach(p ${parts})
      target_link_libraries(weftmap_plugin PRIVATE $<TARGET_PROPERTY:${p},INTERFACE_LINK_LIBRARIES>)
    endforeach()
    target_link_options(weftmap_plugin PRIVATE -Wl,--no-undefined)
  endif()
  add_dependencies(weftmap_plugin ${parts})
endfunction()

# weftmap_add_test(NAME SOURCES... LIBS...): a Qt Test executable registered with
# CTest, run headless with Qt's own dialogs and a private home folder.
function(weftmap_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
      WEFTMAP_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      WEFTMAP_BINARY_DIR="${CMAKE_BINARY_DIR}"
      WEFTMAP_PLUGIN_DIR="${WEFTMAP_PLUGIN_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set(home ${CMAKE_BINARY_DIR}/test-homes/${name})
  set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QPA_PLATFORMTHEME=;HOME=${home};ASAN_OPTIONS=detect_leaks=0"
      TIMEOUT 300)
  file(MAKE_DIRECTORY ${home})
endfunction()

# weftmap_add_bench(NAME SOURCES... LIBS...): a Google Benchmark executable.
function(weftmap_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${B_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# weftmap_write_target_table(FILE): every target of the build, one line each,
# with its folder, sources, links and include folders as CMake holds them, and
# the imported libraries with theirs; tests/layering reads it. Fields, tab-
# separated (lists ;-separated): name, type, folder, sources, link libraries,
# interface link libraries, include folders, interface include folders.
# A last line names the compiler's own include folders.
function(weftmap_write_target_table file)
  set(table "")
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(GET dirs 0 dir)
    list(REMOVE_AT dirs 0)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    set(imported "")
    if(NOT CMAKE_VERSION VERSION_LESS 3.21)
      get_property(imported DIRECTORY ${dir} PROPERTY IMPORTED_TARGETS)
    endif()
    foreach(target ${targets} ${imported})
      # Imported targets are seen only in their own folder; the ones the top
      # folder finds (Qt, Eigen, NIfTI) are in every folder's view.
      if(NOT TARGET ${target})
        continue()
      endif()
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "UTILITY")
        continue()
      endif()
      set(fields ${target} ${type})
      foreach(property SOURCE_DIR SOURCES LINK_LIBRARIES INTERFACE_LINK_LIBRARIES
                       INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
        set(value "")
        get_target_property(imported_target ${target} IMPORTED)
        if(NOT (imported_target AND property MATCHES "^(SOURCE_DIR|SOURCES|LINK_LIBRARIES|INCLUDE_DIRECTORIES)$")
           AND NOT (type STREQUAL "INTERFACE_LIBRARY" AND CMAKE_VERSION VERSION_LESS 3.19
                    AND property MATCHES "^(SOURCES|LINK_LIBRARIES|INCLUDE_DIRECTORIES)$"))
          get_target_property(value ${target} ${property})
          if(NOT value)
            set(value "")
          endif()
        endif()
        string(REPLACE ";" "|" value "${value}")
        list(APPEND fields "${value}")
      endforeach()
      string(REPLACE ";" "\t" line "${fields}")
      string(REPLACE "|" ";" line "${line}")
      string(APPEND table "${line}\n")
    endforeach()
  endwhile()
  string(REPLACE ";" "|" implicit "${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES}")
  string(APPEND table "-\tIMPLICIT_INCLUDE_DIRECTORIES\t\t\t\t\t${implicit}\t\n")
  string(REPLACE "|" ";" table "${table}")
  file(WRITE ${file}.new "${table}")
  configure_file(${file}.new ${file} COPYONLY)
endfunction()
