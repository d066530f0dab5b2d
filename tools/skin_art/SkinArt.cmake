# The skin art: a generator draws every skin bitmap from the manifest at build time; the library
# ts_gui_skin embeds the PNGs and registers them by id. The generator runs again only when the
# manifest, its own sources or the tables it reads change.
add_library(ts_skin_layout STATIC ${CMAKE_SOURCE_DIR}/gui/editor/SkinTables.cpp
                                  ${CMAKE_SOURCE_DIR}/gui/editor/PanelLayout.cpp)
target_include_directories(ts_skin_layout PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(ts_skin_layout PRIVATE ts_warnings)

add_executable(ts_skin_art ${CMAKE_CURRENT_LIST_DIR}/SkinArt.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/ArtDrawing.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/Preview.cpp)
target_link_libraries(ts_skin_art PRIVATE ts_skin_layout ts_gui_toolkit PkgConfig::CAIRO ts_warnings)

set(TS_SKIN_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/manifest.txt)
set(TS_SKIN_OUT ${CMAKE_BINARY_DIR}/skin)
add_custom_command(
    OUTPUT ${TS_SKIN_OUT}/SkinResources.cpp ${TS_SKIN_OUT}/skin.bin
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TS_SKIN_OUT}/png
    COMMAND ts_skin_art ${TS_SKIN_MANIFEST} ${TS_SKIN_OUT}
    DEPENDS ts_skin_art ${TS_SKIN_MANIFEST}
    COMMENT "Drawing the skin bitmaps"
    VERBATIM)

add_library(ts_gui_skin STATIC ${TS_SKIN_OUT}/SkinResources.cpp)
target_link_libraries(ts_gui_skin PUBLIC ts_gui_toolkit PRIVATE ts_warnings)
target_compile_definitions(ts_gui_skin PRIVATE TS_SKIN_BLOB_PATH="${TS_SKIN_OUT}/skin.bin")
# The blob is pulled in by the assembler, so the object depends on it explicitly.
set_source_files_properties(${TS_SKIN_OUT}/SkinResources.cpp PROPERTIES OBJECT_DEPENDS
                            ${TS_SKIN_OUT}/skin.bin)

