// One run of the cruncher, from the command line to the finished output file.
#pragma once

// Returns the exit status: 0 when the output is complete, 1 otherwise.
int runCruncher(int argc, char** argv);
