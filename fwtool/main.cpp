// romsplice: shows information on, splits and links firmware images of the
// handheld, identifying known versions by their checksums.
#include "common/standard_output.h"

#include "actions.h"
#include "command_line.h"
#include "console.h"
#include "firmware_state.h"

int main(int argc, char** argv) {
    using namespace romsplice;
    // A help, version or report that cannot be written fails the run.
    common::checkStandardOutputAtExit("romsplice", errorExitStatus);
    // An output written to the standard output keeps the lines out of its data.
    if (writesStandardOutput(argc, argv) && !common::standardOutputIsTerminal()) sayOnStandardError();
    const Request request = readrequest(argc, argv);
    if (request == Request::version) {
        printversion();
        return 0;
    }
    printbanner();
    if (request == Request::help) {
        printusage();
        return 0;
    }
    if (argc < 2 || readswitches(argc, argv) != 0) {
        printusage();
        return errorExitStatus;
    }
    switch (action) {
        case actionSplit: splitbios(); break;
        case actionLink: makebios(); break;
        default: showinfo(); break;
    }
    return 0;
}
