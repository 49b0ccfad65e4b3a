// The separable blur that follows takes from each side tap only as much as
// that tap's circle of confusion: sharp texels keep their colour and do not
// bleed into their neighbours.
#define DOF_WEIGHTED_BY_COC
