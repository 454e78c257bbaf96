# Lists the dynamic symbols MODULE defines and fails unless they are exactly
# the seven ACF entry points.
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${MODULE}
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot list the symbols of ${MODULE}")
endif()

string(REGEX MATCHALL "(^|\n)[^ \n]+" names "${listing}")
set(found "")
foreach(name ${names})
    string(STRIP "${name}" name)
    list(APPEND found ${name})
endforeach()
list(SORT found)

set(expected ACFCanUnloadNow ACFGetClassFactory ACFGetSDKVersion ACFRegisterComponent
    ACFRegisterPlugin ACFShutdown ACFStartup)
if(NOT found STREQUAL expected)
    message(FATAL_ERROR "exported: ${found}\nexpected: ${expected}")
endif()
