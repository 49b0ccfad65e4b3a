/*
 * Passes the process arguments to KavelPlayerMain and returns its result.
 */
#include "Classes/PlayerMain.h"

int main(int argc, char** argv)
{
    return KavelPlayerMain(argc, argv);
}
