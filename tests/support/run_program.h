// Running a program of the project as a user would, capturing what it prints.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    int status;          // exit status, or -1 when the program did not exit normally
    std::string output;  // standard output
    std::string errors;  // standard error
};

// Runs `program` with `arguments` (passed as they are, no shell) in the
// folder `workingDir` (the current one when empty). A program that runs
// longer than 120 s is killed, and the run is reported as a test failure
// (status -1).
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingDir = "");

// Runs the pressling binary of this build (defined in the cruncher's test support).
ProgramRun runPressling(const std::vector<std::string>& arguments, const std::string& workingDir = "");
