// The player program.
#include "host/win/projector/program_start.h"

int main(int argc, char** argv) { return vxm::WinMain(argc, argv); }
