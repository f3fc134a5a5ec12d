#include "common/standard_output.h"
#include "driver/cruncher_run.h"

int main(int argc, char** argv) {
    // A listing, help or version that cannot be written fails the run.
    common::checkStandardOutputAtExit("pressling", 1);
    return runCruncher(argc, argv);
}
