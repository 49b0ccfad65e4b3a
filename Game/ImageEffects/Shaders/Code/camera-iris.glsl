#define IRIS 1
