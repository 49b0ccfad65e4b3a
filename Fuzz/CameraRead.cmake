# Reading cameras through the plain, byte-swapped and converting readers,
# then repairing and using what was read.
kavel_add_fuzzer(camera_read_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/CameraRead/CameraReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/CameraRead/corpus LIBS kavel_graphics)
