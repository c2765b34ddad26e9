# After the DLL's link: prints its export table to a file (for the export
# test) and writes the module-definition file an MSVC host makes its import
# library from (lib /def:libtessokit-1.def /machine:x64): the exported names
# as they stand.
#   cmake -DOBJDUMP=... -DLIBRARY=... -DOUTPUT=... -DDEF=... -P DumpExports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${LIBRARY} failed")
endif()
file(STRINGS ${OUTPUT} lines)
set(in_names FALSE)
get_filename_component(dll ${LIBRARY} NAME)
set(def "LIBRARY ${dll}\nEXPORTS\n")
foreach(line IN LISTS lines)
  if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(in_names TRUE)
  elseif(in_names AND line MATCHES "^\t\\[ *[0-9]+\\] (.+)$")
    string(APPEND def "  ${CMAKE_MATCH_1}\n")
  elseif(in_names)
    set(in_names FALSE)
  endif()
endforeach()
file(WRITE ${DEF} "${def}")
