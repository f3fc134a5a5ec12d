/*
 * Parses romsplice's command line in three passes. readrequest looks only for help or version.
 * writesStandardOutput tells whether a -b, -l or -m value names the standard output. readswitches
 * stores names and the action into the shared firmware state and stops at the first bad argument.
 * Each pass skips the value after b, i, l, m and s.
 */
#include "command_line.h"

#include <cstring>
#include <string>

#include "common/standard_output.h"
#include "common/version.h"

#include "console.h"
#include "firmware_state.h"

namespace romsplice {

void printbanner() {
    say("\n");
    say("romsplice V0.0.1\n");
    say("\n");
}

void printusage() {
    say("usage: romsplice [switches]\n\n");
    say("-i <fw.bin>         show information on firmware\n");
    say("-s <fw.bin>         split firmware\n");
    say("-l <fw.bin>         link firmware\n");
    say("-b <bios.bin>       set bios-file name (default=\"bios.bin\")\n");
    say("-m <menu.gxb>       set menu-file name (default=\"menu.gxb\")\n");
    say("-v                  verbose mode, print lotta detailed info.\n");
    say("-h, --help          show this help\n");
    say("-V, --version       show the version\n");
}

void printversion() { say("romsplice %s\n", common::releaseVersion); }

Request readrequest(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Returns at the first help or version switch; the other arguments are not checked here.
        if (argument == "--help" || argument == "-h") return Request::help;
        if (argument == "--version" || argument == "-V") return Request::version;
        // The value of a switch is taken as it is, even when it looks like one.
        if (argument.size() >= 2 && argument[0] == '-' && std::strchr("bilms", argument[1]) != nullptr) ++i;
    }
    return Request::action;
}

bool writesStandardOutput(int argc, char** argv) {
    // A switch in the last place has no value to look at.
    for (int i = 1; i + 1 < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] != '-' || argument[1] == '\0' || std::strchr("bilms", argument[1]) == nullptr) continue;
        const char* value = argv[++i];
        // Only -b, -l and -m count here, the files that may be written; -i and -s name an image
        // that is read.
        if (std::strchr("blm", argument[1]) != nullptr && common::isStandardOutput(value)) return true;
    }
    return false;
}

namespace {

// Copies a file name with its terminating zero; a name that does not fit is
// refused rather than cut, so that no other file is ever read or written.
bool storename(char* buffer, size_t size, const char* name) {
    const size_t length = std::strlen(name);
    // The terminating zero needs a place, so a buffer of 8 takes names of up to 7 characters.
    if (length >= size) {
        say("error: name \"%s\" longer than %d characters\n\n", name, static_cast<int>(size - 1));
        return false;
    }
    std::memcpy(buffer, name, length + 1);
    return true;
}

}  // namespace

int32_t readswitches(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] != '-') {
            say("error: unknown action \"%s\"\n\n", argument);
            return -1;
        }
        // Only the second character counts: "-verbose" acts as -v.
        const char which = argument[1];
        if (which == 'v') {
            verbose = 1;
            continue;
        }
        // A lone "-" has no switch letter and is refused.
        if (which == '\0' || std::strchr("bilms", which) == nullptr) {
            say("error: unknown switch \"%s\"\n\n", argument);
            return -1;
        }
        // Checked before argv[i + 1] is read, since that would be the terminating null pointer.
        if (i + 1 >= argc) {
            say("error: switch \"%s\" needs a value\n\n", argument);
            return -1;
        }
        const char* value = argv[++i];
        bool stored = false;
        switch (which) {
            case 'i':
            case 's':
            case 'l':
                stored = storename(fwfilename, sizeof fwfilename, value);
                // The last of -i, -s and -l given picks both the action and the image name.
                action = which == 'i' ? actionInfo : which == 's' ? actionSplit : actionLink;
                break;
            case 'b': stored = storename(biosname, sizeof biosname, value); break;
            case 'm': stored = storename(menuname, sizeof menuname, value); break;
        }
        // A name that does not fit stops parsing; its message is already printed.
        if (!stored) return -1;
    }
    return 0;
}

}  // namespace romsplice
