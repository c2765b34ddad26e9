# The platform seam (src/platform/) and how each platform limits the shared
# library's exports to the public interface.

if(WIN32)
  add_library(tessokit_platform STATIC src/platform/platform_win32.cpp)
  target_link_libraries(tessokit_platform PUBLIC bcrypt)
  # The runtime libraries are linked in, so the DLL and the programs need
  # nothing beside them but the system.
  if(MINGW)
    add_link_options(-static)
  endif()
  # Programs and the DLL in one folder, where Windows looks for a DLL first.
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBMD REQUIRED IMPORTED_TARGET libmd)
  add_library(tessokit_platform STATIC src/platform/platform_posix.cpp)
  target_link_libraries(tessokit_platform PUBLIC PkgConfig::LIBMD)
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
  elseif(APPLE)
    target_link_options(${target} PRIVATE
      -Wl,-exported_symbols_list,${PROJECT_SOURCE_DIR}/cmake/exports.darwin)
  else()
    target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL
      -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/exports.map)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/exports.map)
  endif()
endfunction()
