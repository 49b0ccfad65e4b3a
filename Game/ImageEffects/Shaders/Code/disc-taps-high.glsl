#define DISC_TAPS 28
