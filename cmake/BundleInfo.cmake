# Build-time defaults of the bundle-information file. The generated file is
# installed with the application and can be edited there, for example to point
# a deployment at another cloud without rebuilding.
set(BRIVEL_BUNDLE_IDENTIFIER "com.brivel.BrivelGateway" CACHE STRING "Bundle identifier of the gateway application")
set(BRIVEL_MD_BUNDLE_IDENTIFIER "com.brivel.BrivelMD" CACHE STRING "Bundle identifier of the BrivelMD viewer")
set(BRIVEL_DISPLAY_NAME "BrivelGateway" CACHE STRING "Display name of the application")
set(BRIVEL_SHORT_VERSION "${PROJECT_VERSION}" CACHE STRING "Marketing version (CFBundleShortVersionString)")
set(BRIVEL_BUILD_NUMBER "1" CACHE STRING "Build number (CFBundleVersion)")
set(BRIVEL_URL "https://staging.api.brivel.cloud/" CACHE STRING "Base URL of the Brivel Cloud service")
set(BRIVEL_UPDATE_FEED_URL "https://cdn.brivel.cloud/gateway/linux/latest.json" CACHE STRING
    "Address of the feed that names the newest gateway release (https; plain http only to this computer)")
set(BRIVEL_MD_STORE_URL "https://brivel.cloud/brivel-md" CACHE STRING
    "Web page where a new user gets the Brivel MD viewer and creates an account (https)")
set(BRIVEL_CLOUD "YES" CACHE STRING "Whether the cloud features are enabled (YES or NO)")

# Writes the bundle-information file for an executable target next to it.
function(brivel_bundle_info target)
    set(info_file "$<TARGET_FILE_DIR:${target}>/Info.json")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/Info.json.in" "${CMAKE_CURRENT_BINARY_DIR}/Info.json" @ONLY)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_if_different "${CMAKE_CURRENT_BINARY_DIR}/Info.json" "${info_file}")
    install(FILES "${CMAKE_CURRENT_BINARY_DIR}/Info.json" DESTINATION "share/${target}")
endfunction()
