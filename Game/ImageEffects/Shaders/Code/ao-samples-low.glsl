#define AO_SAMPLES 8
