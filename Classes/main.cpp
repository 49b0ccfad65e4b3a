#include "Classes/KavelAppController.h"

int main(int argc, char** argv)
{
    return KavelMain(argc, argv);
}
