#include "driver/cruncher_run.h"

int main(int argc, char** argv) { return runCruncher(argc, argv); }
