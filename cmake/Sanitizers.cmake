# Builds everything with the compiler's sanitizers, for example
#   cmake -S . -B build-ubsan -G Ninja -DBRIVEL_SANITIZE=undefined
#   cmake -S . -B build-asan -G Ninja -DBRIVEL_SANITIZE=address,undefined
# A report ends the process with an error, so a test that meets undefined behaviour fails instead of
# printing a line nobody reads. Off by default.
set(BRIVEL_SANITIZE "" CACHE STRING "Sanitizers to build with (comma-separated, e.g. undefined or address,undefined)")

if(BRIVEL_SANITIZE)
    add_compile_options(-fsanitize=${BRIVEL_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${BRIVEL_SANITIZE})
    # g++ 12 loses track of std::optional's payload in the sanitizers' extra code and warns that it
    # "may be used uninitialized" where it cannot be: kept as a warning, not an error, in these builds.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        add_compile_options(-Wno-error=maybe-uninitialized)
    endif()
endif()
