# Draws the Windows icon again with the artwork tool and compares it with the
# committed Builds/windows-icon.ico, which the cross-build uses as it is:
#   cmake -DARTWORK=<tamsel-artwork> -DICON=<committed .ico> -DWORK=<new .ico> -P compare_icon.cmake
execute_process(COMMAND ${ARTWORK} --icon ${WORK} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "tamsel-artwork --icon ${WORK} failed: ${status}")
endif()
file(SHA256 ${ICON} committed)
file(SHA256 ${WORK} drawn)
if(NOT committed STREQUAL drawn)
    message(FATAL_ERROR "${ICON} is not what tamsel-artwork draws now: run tamsel-artwork --icon ${ICON}")
endif()
