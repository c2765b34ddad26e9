# Prints the export table of a DLL to a file: cmake -DOBJDUMP=... -DLIBRARY=...
# -DOUTPUT=... -P DumpExports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${LIBRARY} failed")
endif()
