# The graphics library: the device, shaders, meshes and the camera code
# (renderer scene, render nodes, culling) call one another in both
# directions, so their folders build one library, above the player whose
# device and GPU-check slots it fills. A folder joins when it has files.
set(graphics_dirs GfxDevice Shaders Meshes Textures/Texture Camera GI)
set(graphics_sources)
foreach(d ${graphics_dirs})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d})
    kavel_collect_sources(s ${CMAKE_CURRENT_SOURCE_DIR}/${d})
    # The realtime GI integration is a library of its own.
    list(FILTER s EXCLUDE REGEX "/GI/Enlighten/")
    list(APPEND graphics_sources ${s})
  endif()
endforeach()
add_library(kavel_graphics STATIC ${graphics_sources})
kavel_batch_build(kavel_graphics)
target_include_directories(kavel_graphics PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kavel_graphics PUBLIC kavel_player)
# Sprite outlines are triangulated by the tessellator.
target_link_libraries(kavel_graphics PRIVATE kavel_tessellator)
# The Metal device runs on the Metal stand-in.
target_link_libraries(kavel_graphics PUBLIC kavel_metal)
# Image files loaded into textures: JPEG here, PNG through the foundation.
kavel_debian_package(libjpeg62-turbo-dev)
find_package(JPEG REQUIRED)
target_link_libraries(kavel_graphics PRIVATE JPEG::JPEG)

kavel_add_test_suite(ShadersTests ${CMAKE_CURRENT_SOURCE_DIR}/Shaders LIBS kavel_graphics
  THREADED FastPropertyNameThreadTests.cpp ShaderPassStateThreadTests.cpp ShaderProgramThreadTests.cpp
           ShaderPropertySheetThreadTests.cpp SharedMaterialDataThreadTests.cpp BuiltinDataFolderThreadTests.cpp)
kavel_add_test_suite(GfxDeviceTests ${CMAKE_CURRENT_SOURCE_DIR}/GfxDevice LIBS kavel_graphics
  THREADED GfxDeviceThreadTests.cpp GfxCommandStreamThreadTests.cpp GfxDeviceWorkerThreadTests.cpp
           GeometryJobThreadTests.cpp GfxDeviceClientThreadTests.cpp GfxDisplayListThreadTests.cpp
           DynamicVBOThreadTests.cpp AsyncUploadManagerThreadTests.cpp GpuProgramParametersThreadTests.cpp)
# The client tests also draw through the GL device on Mesa: under
# ThreadSanitizer what happens inside Mesa is left out of the reports, as for
# the GL suite.
if(KAVEL_TSAN AND TEST GfxDeviceTests)
  set_property(TEST GfxDeviceTests APPEND PROPERTY ENVIRONMENT "LP_NUM_THREADS=0"
    "TSAN_OPTIONS=${KAVEL_TSAN_OPTIONS}:suppressions=${CMAKE_CURRENT_SOURCE_DIR}/GfxDevice/opengles/Tests/MesaThreadSanitizer.supp")
endif()

kavel_add_test_suite(MetalDeviceTests ${CMAKE_CURRENT_SOURCE_DIR}/GfxDevice/metal LIBS kavel_graphics
  THREADED MetalDeviceThreadTests.cpp)

# The GL layer calls GL only through its function table, filled at run time
# by Platform/System's lookup, which keeps the GL libraries loaded; only the
# headers are needed here.
kavel_debian_package(libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libopengl-dev)
find_package(PkgConfig REQUIRED)
pkg_check_modules(GLES_HEADERS REQUIRED IMPORTED_TARGET glesv2)
target_include_directories(kavel_graphics PRIVATE $<TARGET_PROPERTY:PkgConfig::GLES_HEADERS,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(kavel_graphics PUBLIC kavel_platform_system)

# Pixel checks shared by the graphics suites; failed checks write their
# images under the build folder, goldens live in the repository.
if(KAVEL_TESTS)
  find_package(PNG REQUIRED)
  file(GLOB gfx_test_support_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/GfxDevice/Tests/Support/*.cpp)
  add_library(kavel_gfx_testsupport STATIC ${gfx_test_support_sources})
  target_link_libraries(kavel_gfx_testsupport PUBLIC kavel_graphics GTest::gtest PRIVATE PNG::PNG)
  target_include_directories(kavel_gfx_testsupport PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_definitions(kavel_gfx_testsupport PRIVATE
    KAVEL_TEST_OUTPUT_FOLDER="${CMAKE_BINARY_DIR}/test-output"
    KAVEL_GOLDEN_FOLDER="${CMAKE_CURRENT_SOURCE_DIR}/GfxDevice/Tests/Golden")
endif()

# GL tests run on Mesa's software rasteriser, one context per process.
kavel_add_test_suite(GLESTests ${CMAKE_CURRENT_SOURCE_DIR}/GfxDevice/opengles LIBS kavel_graphics kavel_gfx_testsupport
  THREADED GLProcAddressThreadTests.cpp GfxDeviceGLESThreadTests.cpp)
if(TEST GLESTests)
  set_property(TEST GLESTests APPEND PROPERTY ENVIRONMENT
    "LIBGL_ALWAYS_SOFTWARE=1" "MESA_SHADER_CACHE_DISABLE=true")
  # Under ThreadSanitizer the rasteriser draws on the calling thread, and
  # what happens inside Mesa is left out of the reports.
  if(KAVEL_TSAN)
    set_property(TEST GLESTests APPEND PROPERTY ENVIRONMENT "LP_NUM_THREADS=0"
      "TSAN_OPTIONS=${KAVEL_TSAN_OPTIONS}:suppressions=${CMAKE_CURRENT_SOURCE_DIR}/GfxDevice/opengles/Tests/MesaThreadSanitizer.supp")
  endif()
endif()
kavel_add_test_suite(MeshesTests ${CMAKE_CURRENT_SOURCE_DIR}/Meshes LIBS kavel_graphics kavel_tools
  THREADED RendererThreadTests.cpp MeshThreadTests.cpp TreeWindThreadTests.cpp SkinnedMeshThreadTests.cpp
  SpriteRendererThreadTests.cpp TrailRendererThreadTests.cpp)
# The camera tests write expected bytes with the data tools.
kavel_add_test_suite(CameraTests ${CMAKE_CURRENT_SOURCE_DIR}/Camera LIBS kavel_graphics kavel_tools kavel_gfx_testsupport
  THREADED CullSceneThreadTests.cpp RenderNodeQueueThreadTests.cpp ParallelSortThreadTests.cpp
  RenderManagerThreadTests.cpp ForwardShaderRenderLoopThreadTests.cpp LightCullingThreadTests.cpp
  ForwardLoopThreadedDeviceThreadTests.cpp DepthReplacementPassThreadTests.cpp
  DeferredLoopThreadedDeviceThreadTests.cpp DeferredVolumeMeshThreadTests.cpp LightProbeProxyVolumeThreadTests.cpp
  LensFlareThreadTests.cpp ObjectLightListsThreadTests.cpp ReflectionProbeClientThreadTests.cpp
  ShadowCullingThreadTests.cpp ShadowCullingTests.cpp ShadowMapRenderingTests.cpp
  ShadowsClientThreadTests.cpp ShadowsThreadedClientThreadTests.cpp)
kavel_add_test_suite(GITests ${CMAKE_CURRENT_SOURCE_DIR}/GI LIBS kavel_graphics kavel_tools
  THREADED CullingGroupThreadTests.cpp SceneCullingThreadTests.cpp LightmapSnapshotThreadTests.cpp
  LightmapSceneLoadThreadTests.cpp
  ReflectionProbesThreadTests.cpp)
kavel_add_test_suite(TextureTests ${CMAKE_CURRENT_SOURCE_DIR}/Textures/Texture LIBS kavel_graphics JPEG::JPEG
  THREADED Texture2DThreadTests.cpp ImageDecoderThreadTests.cpp Texture2DStreamedUploadTests.cpp)
