# Version resource, icon and manifest for the Windows executables.
enable_language(RC)
find_program(KR_ICOTOOL icotool REQUIRED)
set(KR_ICON_SOURCES
    ${PROJECT_SOURCE_DIR}/forms/resources/krsettings-16.png ${PROJECT_SOURCE_DIR}/forms/resources/krsettings-32.png
    ${PROJECT_SOURCE_DIR}/forms/resources/krsettings-48.png ${PROJECT_SOURCE_DIR}/forms/resources/krsettings-256.png)
set(KR_WINDOWS_ICON ${CMAKE_BINARY_DIR}/krsettings.ico)
# The PNGs are drawn once (forms/resources/DrawIcon.cpp); the icon file is made from them.
add_custom_command(OUTPUT ${KR_WINDOWS_ICON}
    COMMAND ${KR_ICOTOOL} -c -o ${KR_WINDOWS_ICON} ${KR_ICON_SOURCES}
    DEPENDS ${KR_ICON_SOURCES}
    COMMENT "Windows icon from the PNG icons")
add_custom_target(krwindowsicon DEPENDS ${KR_WINDOWS_ICON})

# kr_add_windows_resources(<target> <description>): compiles the resources into the executable.
function(kr_add_windows_resources target description)
    set(KR_RC_ICON ${KR_WINDOWS_ICON})
    set(KR_RC_MANIFEST ${PROJECT_SOURCE_DIR}/cmake/windows/Program.manifest)
    set(KR_RC_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},${KR_VERSION_BUILD}")
    set(KR_RC_VERSION_DOTS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${KR_VERSION_BUILD}")
    set(KR_RC_NAME ${target})
    set(KR_RC_DESCRIPTION "${description}")
    set(KR_RC_PRODUCT "Интеграция с Kestrel")
    set(KR_RC_COMPANY "Kestrel")
    set(KR_RC_COPYRIGHT "© www.kestrel-loyalty.example")
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/Program.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${KR_WINDOWS_ICON};${KR_RC_MANIFEST}")
    add_dependencies(${target} krwindowsicon)
endfunction()
