# Installs the build tree into a fresh prefix and starts the installed gateway there, with a home of
# its own: the installed program must find its shared libraries and its bundle information without
# the build tree, and a second start must reach the first. Run with -P and BUILD_DIR, WORK_DIR, READELF
# and EXPECTED_OUTPUT set.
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

foreach(installed IN ITEMS "share/applications/brivel-gateway.desktop"
                           "share/icons/hicolor/scalable/apps/brivel-gateway.svg")
    if(NOT EXISTS "${prefix}/${installed}")
        message(FATAL_ERROR "Not installed: ${installed}")
    endif()
endforeach()

# The gateway keeps running until it is asked to end. A second start hands over to it and ends at once,
# which is what is waited for; the first one then reports which build ran. The first is ready once it
# has a socket that takes connections, whatever its name: a file in the runtime folder, or an abstract
# name where that folder lies too deep for a socket file's path.
set(program "${prefix}/bin/BrivelGateway")
set(first_output "${WORK_DIR}/first.out")
set(script [=[
listening() {
    inodes=$(ls -l "/proc/$first/fd" 2>/dev/null | sed -n 's/.*socket:\[\([0-9]*\)\]$/\1/p')
    awk -v inodes="$inodes" '
        BEGIN { count = split(inodes, list, "\n"); for (i = 1; i <= count; i++) mine[list[i]] = 1 }
        FNR > 1 && ($7 in mine) && $4 == "00010000" { found = 1 }
        END { exit !found }' /proc/net/unix
}
"$1" >"$2" 2>&1 &
first=$!
tries=0
while ! listening; do
    if ! kill -0 "$first" 2>/dev/null; then
        echo "The first start ended on its own."
        exit 1
    fi
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ]; then
        echo "The first start never listened for a second start."
        kill "$first"
        exit 1
    fi
    sleep 0.1
done
"$1"
second=$?
kill "$first"
wait "$first"
exit "$second"
]=])
execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env --unset=LD_LIBRARY_PATH
            "HOME=${home}" "XDG_CONFIG_HOME=${home}/.config" "XDG_DATA_HOME=${home}/.local/share"
            "XDG_CACHE_HOME=${home}/.cache" "XDG_STATE_HOME=${home}/.local/state" "XDG_RUNTIME_DIR=${home}/runtime"
            QT_QPA_PLATFORM=offscreen
            sh -c "${script}" sh "${program}" "${first_output}"
    WORKING_DIRECTORY "${home}"
    TIMEOUT 100
    RESULT_VARIABLE result OUTPUT_VARIABLE errors ERROR_VARIABLE errors)
file(READ "${first_output}" output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "The second start of the installed BrivelGateway exited with ${result}:\n${errors}\n${output}")
endif()
string(FIND "${output}" "${EXPECTED_OUTPUT}" found)
if(found EQUAL -1)
    message(FATAL_ERROR "The installed BrivelGateway did not report its build \"${EXPECTED_OUTPUT}\":\n${output}\n${errors}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
