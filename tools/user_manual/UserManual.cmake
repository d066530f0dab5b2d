# The user manual: a generator takes pictures of the editor with the real plug-in object and sets
# the text source as a PDF at build time; the library ts_user_manual embeds the PDF, and each
# plug-in library hands it over at load (registerUserManual), to be written beside the install
# directory at first use. The PDF is drawn again when the text, the generator or the editor
# changes.
if(NOT TARGET ts_vst2)
    message(WARNING "the VST 2 binding is not built: no user manual")
    return()
endif()

add_executable(ts_user_manual_tool ${CMAKE_CURRENT_LIST_DIR}/UserManualTool.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/ManualReference.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/ManualTypesetter.cpp)
# The tool opens the real plug-in's editor offscreen as the tests do (tests/support).
target_include_directories(ts_user_manual_tool PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(ts_user_manual_tool PRIVATE ts_vst2 ts_gui_toolkit ts_warnings)
set_target_properties(ts_user_manual_tool PROPERTIES OUTPUT_NAME user_manual
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools/user_manual)

set(TS_MANUAL_SOURCE ${CMAKE_CURRENT_LIST_DIR}/manual.txt)
set(TS_MANUAL_CONTROLS ${CMAKE_CURRENT_LIST_DIR}/controls.txt)
set(TS_MANUAL_OUT ${CMAKE_BINARY_DIR}/manual)
set(TS_MANUAL_PDF ${TS_MANUAL_OUT}/Quillon_user_manual.pdf)
add_custom_command(
    OUTPUT ${TS_MANUAL_PDF}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TS_MANUAL_OUT}/pictures
    # A build step: in the sanitizer build its end-of-run leak report would only list what
    # fontconfig keeps for the process, and fail the build.
    COMMAND ${CMAKE_COMMAND} -E env TAVOR_SORREL_DIR=${TS_MANUAL_OUT}/unused-install/
            ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:ts_user_manual_tool> ${TS_MANUAL_SOURCE} ${TS_MANUAL_CONTROLS}
            ${TS_MANUAL_OUT}/pictures ${TS_MANUAL_PDF}
    DEPENDS ts_user_manual_tool ${TS_MANUAL_SOURCE} ${TS_MANUAL_CONTROLS}
    COMMENT "Drawing the user manual"
    VERBATIM)

add_library(ts_user_manual STATIC ${CMAKE_CURRENT_LIST_DIR}/UserManualDocument.cpp)
target_link_libraries(ts_user_manual PUBLIC ts_core PRIVATE ts_warnings)
target_compile_definitions(ts_user_manual PRIVATE TS_USER_MANUAL_PDF="${TS_MANUAL_PDF}")
# The PDF is pulled in by the assembler, so the object depends on it explicitly.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/UserManualDocument.cpp PROPERTIES
                            OBJECT_DEPENDS ${TS_MANUAL_PDF})
set(TS_HAVE_USER_MANUAL ON)

foreach(plugin Quillon Marlow)
    if(TARGET ${plugin})
        target_link_libraries(${plugin} PRIVATE ts_user_manual)
        target_compile_definitions(${plugin} PRIVATE TS_HAVE_USER_MANUAL=1)
    endif()
endforeach()
