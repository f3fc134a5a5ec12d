/*
 * Runs the pressling program of this build, or the one named by PRESSLING_TEST_PRESSLING, either
 * with plain capture or on a pseudo-terminal.
 */
#include "support/run_program.h"

ProgramRun runPressling(const std::vector<std::string>& arguments, const std::string& workingDir) {
    return runProgram(programUnderTest("PRESSLING_TEST_PRESSLING", PRESSLING_BINARY), arguments, workingDir);
}

ProgramRun runPresslingOnTerminal(const std::vector<std::string>& arguments, const std::string& workingDir) {
    return runProgramOnTerminal(programUnderTest("PRESSLING_TEST_PRESSLING", PRESSLING_BINARY), arguments, workingDir);
}

// Falls back to the program's own path when PRESSLING_TEST_PRESSLING_NAME is unset or empty.
std::string presslingNameAsSeen() {
    const std::string program = programUnderTest("PRESSLING_TEST_PRESSLING", PRESSLING_BINARY);
    return programUnderTest("PRESSLING_TEST_PRESSLING_NAME", program.c_str());
}
