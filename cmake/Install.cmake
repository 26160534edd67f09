# Where an installed gateway finds its own shared libraries: beside it, relative to the executable,
# so that any prefix works without LD_LIBRARY_PATH or the system's loader configuration.
include(GNUInstallDirs)
file(RELATIVE_PATH BRIVEL_LIBDIR_FROM_BINDIR "/${CMAKE_INSTALL_FULL_BINDIR}" "/${CMAKE_INSTALL_FULL_LIBDIR}")
set(CMAKE_INSTALL_RPATH "$ORIGIN/${BRIVEL_LIBDIR_FROM_BINDIR}")

# Installs one of our shared libraries; the libraries it links of ours sit in the same folder.
function(brivel_install_library target)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${target} LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}")
endfunction()
