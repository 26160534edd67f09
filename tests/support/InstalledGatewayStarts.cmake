# Installs the build tree into a fresh prefix and starts the installed gateway there, with a home of
# its own: the installed program must find its shared libraries and its bundle information without
# the build tree. Run with -P and BUILD_DIR, WORK_DIR, READELF and EXPECTED_OUTPUT set.
cmake_minimum_required(VERSION 3.25)

set(prefix "${WORK_DIR}/prefix")
set(home "${WORK_DIR}/home")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${home}/runtime")
file(CHMOD "${home}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

# A run path into the build tree would let the program start here and nowhere else.
file(GLOB installed_programs "${prefix}/bin/*" "${prefix}/lib*/*.so*" "${prefix}/lib*/*/*.so*")
foreach(program IN LISTS installed_programs)
    execute_process(COMMAND "${READELF}" -d "${program}" RESULT_VARIABLE result OUTPUT_VARIABLE dynamic)
    string(REGEX MATCH "R(UN)?PATH[^\n]*" run_path "${dynamic}")
    string(FIND "${run_path}" "${BUILD_DIR}" found)
    if(NOT result EQUAL 0 OR NOT found EQUAL -1)
        message(FATAL_ERROR "${program}: ${run_path}")
    endif()
endforeach()

execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env --unset=LD_LIBRARY_PATH
            "HOME=${home}" "XDG_CONFIG_HOME=${home}/.config" "XDG_DATA_HOME=${home}/.local/share"
            "XDG_CACHE_HOME=${home}/.cache" "XDG_STATE_HOME=${home}/.local/state" "XDG_RUNTIME_DIR=${home}/runtime"
            QT_QPA_PLATFORM=offscreen
            "${prefix}/bin/BrivelGateway"
    WORKING_DIRECTORY "${home}"
    TIMEOUT 60
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "The installed BrivelGateway exited with ${result}:\n${output}\n${errors}")
endif()
string(FIND "${output}" "${EXPECTED_OUTPUT}" found)
if(found EQUAL -1)
    message(FATAL_ERROR "The installed BrivelGateway did not report its build \"${EXPECTED_OUTPUT}\":\n${output}\n${errors}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
