#pragma once

// First and last steps of the engine's life on the main thread: the main
// thread's id, its temporary allocator, the file-system record and the
// runtime statics. Each runs once; the same flag guards both.
void RuntimeInitialize();
void RuntimeCleanup();
