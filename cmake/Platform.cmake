# The platform seam (src/platform/) and how each platform limits the shared
# library's exports to the public interface.

if(WIN32)
  # <windows.h> without its rarely used parts and without min/max macros,
  # for every unit that includes it.
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX)
  add_library(tessokit_platform STATIC src/platform/platform_win32.cpp)
  target_link_libraries(tessokit_platform PUBLIC bcrypt)
  # The code-page texts, part of the library proper.
  set(TESSOKIT_PLATFORM_TEXT_SOURCES src/platform/text_win32.cpp)
  # The runtime libraries are linked in, so the DLL and the programs need
  # nothing beside them but the system.
  if(MINGW)
    add_link_options(-static)
  endif()
  # Programs and the DLL in one folder, where Windows looks for a DLL first.
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  # Every program (the tool, the tests) runs with UTF-8 as its active code
  # page, so that paths and texts outside the ANSI code page reach the
  # library; a program with the property TESSOKIT_ANSI_CODE_PAGE keeps the
  # system's ANSI code page.
  set(TESSOKIT_UTF8_MANIFEST ${CMAKE_BINARY_DIR}/utf8-manifest.res)
  execute_process(COMMAND ${CMAKE_RC_COMPILER} -O coff -i utf8-manifest.rc -o ${TESSOKIT_UTF8_MANIFEST}
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/cmake RESULT_VARIABLE rc_result)
  if(NOT rc_result EQUAL 0)
    message(FATAL_ERROR "${CMAKE_RC_COMPILER} could not compile cmake/utf8-manifest.rc")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/cmake/utf8-manifest.rc ${PROJECT_SOURCE_DIR}/cmake/utf8.manifest)
  add_link_options("$<$<AND:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>,$<NOT:$<BOOL:$<TARGET_PROPERTY:TESSOKIT_ANSI_CODE_PAGE>>>>:${TESSOKIT_UTF8_MANIFEST}>")
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBMD REQUIRED IMPORTED_TARGET libmd)
  add_library(tessokit_platform STATIC src/platform/platform_posix.cpp)
  target_link_libraries(tessokit_platform PUBLIC PkgConfig::LIBMD)
  set(TESSOKIT_PLATFORM_TEXT_SOURCES src/platform/text_posix.cpp)
endif()
target_include_directories(tessokit_platform PUBLIC src)

# The module-definition file of the DLL: every function the header marks is
# exported through its dllexport attribute; the file adds the MSVC names of
# the six with C++ linkage, as aliases, from cmake/exports-msvc.txt.
function(tessokit_write_def_file out)
  file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/exports-msvc.txt lines REGEX "^[^#]")
  set(def "LIBRARY libtessokit-${PROJECT_VERSION_MAJOR}.dll\nEXPORTS\n")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^([^ ]+) +([^ ]+)$" pair "${line}")
    if(NOT pair)
      message(FATAL_ERROR "cmake/exports-msvc.txt: not a pair of names: ${line}")
    endif()
    string(APPEND def "  \"${CMAKE_MATCH_2}\" = ${CMAKE_MATCH_1}\n")
  endforeach()
  # Written through a copy, so that an unchanged file does not relink.
  file(WRITE ${out}.new "${def}")
  configure_file(${out}.new ${out} COPYONLY)
endfunction()

# Only the library's interface leaves the shared library.
function(tessokit_limit_exports target)
  if(WIN32)
    set(def ${CMAKE_CURRENT_BINARY_DIR}/tessokit.def)
    tessokit_write_def_file(${def})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/exports-msvc.txt)
    target_sources(${target} PRIVATE ${def})
    # libtessokit-1.dll carries the ABI version; its import library is
    # libtessokit.dll.a.
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_NAME tessokit-${PROJECT_VERSION_MAJOR})
    # After each link: its export table for the export test, and the
    # module-definition file an MSVC host makes its import library from.
    set(out_def ${CMAKE_BINARY_DIR}/libtessokit-${PROJECT_VERSION_MAJOR}.def)
    install(FILES ${out_def} DESTINATION ${CMAKE_INSTALL_LIBDIR})
    if(NOT CMAKE_OBJDUMP)
      find_program(CMAKE_OBJDUMP objdump REQUIRED)
    endif()
    set(TESSOKIT_EXPORTS_FILE ${CMAKE_BINARY_DIR}/tessokit-exports.txt PARENT_SCOPE)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DLIBRARY=$<TARGET_FILE:${target}>
              -DOUTPUT=${CMAKE_BINARY_DIR}/tessokit-exports.txt -DDEF=${out_def} -P ${PROJECT_SOURCE_DIR}/cmake/DumpExports.cmake
      VERBATIM)
  elseif(APPLE)
    target_link_options(${target} PRIVATE
      -Wl,-exported_symbols_list,${PROJECT_SOURCE_DIR}/cmake/exports.darwin)
  else()
    target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL
      -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/exports.map)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/exports.map)
  endif()
endfunction()
