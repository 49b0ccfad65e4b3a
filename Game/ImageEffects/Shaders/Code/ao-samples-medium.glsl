#define AO_SAMPLES 14
