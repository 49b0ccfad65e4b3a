#define ADVANCED 1
