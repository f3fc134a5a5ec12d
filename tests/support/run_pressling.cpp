#include "support/run_program.h"

ProgramRun runPressling(const std::vector<std::string>& arguments, const std::string& workingDir) {
    return runProgram(PRESSLING_BINARY, arguments, workingDir);
}
