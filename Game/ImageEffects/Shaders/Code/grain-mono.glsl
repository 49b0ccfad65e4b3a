#define GRAIN_MONO 1
