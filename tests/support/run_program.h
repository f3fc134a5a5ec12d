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
// folder `workingDir` (the current one when empty). Under Wine the console
// output of a Windows program ends its lines in CR LF; these come back as LF,
// so that the tests compare the same text on both systems. A program that
// runs longer than its time limit is killed, and the run is reported as a
// test failure (status -1).
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingDir = "");

// The same with standard output on a pseudo-terminal, as a user at a
// terminal sees the program: the programs show their progress lines only
// there. The terminal passes the bytes on unchanged (no CR LF for LF).
ProgramRun runProgramOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                                const std::string& workingDir = "");

// The command-line tests run the programs of this build, unless the
// environment names other builds of them. scripts/test_windows.sh runs them
// so against the Windows programs under Wine:
//   PRESSLING_TEST_PRESSLING, PRESSLING_TEST_ROMSPLICE  the programs to run
//       (there wrapper scripts that start the .exe files under Wine);
//   PRESSLING_TEST_PRESSLING_NAME  the name pressling gets as argv[0], which
//       its usage text prints (there the Windows path of the .exe);
//   PRESSLING_TEST_UNDER_WINE=1  the programs are Windows programs under Wine.
// The path of the program to run: the value of `variable` when it is set and
// not empty, else `builtPath`.
std::string programUnderTest(const char* variable, const char* builtPath);

// The name pressling sees as its own.
std::string presslingNameAsSeen();

// True when the programs under test are Windows programs run under Wine.
bool programsRunUnderWine();

// Runs the pressling binary under test (defined in the cruncher's test support).
ProgramRun runPressling(const std::vector<std::string>& arguments, const std::string& workingDir = "");
ProgramRun runPresslingOnTerminal(const std::vector<std::string>& arguments, const std::string& workingDir = "");
