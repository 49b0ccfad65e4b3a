# The graphics library: the device, shaders and meshes call one another in
# both directions, so their folders build one library, above the player
# whose device and GPU-check slots it fills. A folder joins when it has files.
set(graphics_dirs GfxDevice Shaders Meshes)
set(graphics_sources)
foreach(d ${graphics_dirs})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d})
    kavel_collect_sources(s ${CMAKE_CURRENT_SOURCE_DIR}/${d})
    list(APPEND graphics_sources ${s})
  endif()
endforeach()
add_library(kavel_graphics STATIC ${graphics_sources})
kavel_batch_build(kavel_graphics)
target_include_directories(kavel_graphics PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kavel_graphics PUBLIC kavel_player)

kavel_add_test_suite(ShadersTests ${CMAKE_CURRENT_SOURCE_DIR}/Shaders LIBS kavel_graphics
  THREADED FastPropertyNameThreadTests.cpp)
kavel_add_test_suite(GfxDeviceTests ${CMAKE_CURRENT_SOURCE_DIR}/GfxDevice LIBS kavel_graphics
  THREADED GfxDeviceThreadTests.cpp)
