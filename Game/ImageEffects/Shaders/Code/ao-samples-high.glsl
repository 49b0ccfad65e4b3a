#define AO_SAMPLES 26
