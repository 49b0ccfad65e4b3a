# Command-buffer streams from arbitrary bytes, prepared, executed and run for
# their properties on a recording device. The seeds are small hand-made
# streams of the byte format.
kavel_add_fuzzer(CommandBufferStreamFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/CommandBufferStream/CommandBufferStreamFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/CommandBufferStream/corpus LIBS kavel_graphics)
