// The promise of both programs, checked as a property over many runs:
// nothing lost, nothing false. A scenario is one run of a program (a
// crunch, an unpack, a split or a link) on fixed inputs, with or without
// older outputs in place. Whatever happens to a run (a failing system
// call, a signal at any moment), afterwards:
//  - a run that reports success (status 0) has every output complete and
//    correct: byte for byte what an undisturbed run writes;
//  - any other run leaves every output as it was (the older file, or no
//    file), or, when it ended only after its outputs had taken their names
//    (a signal during the last words, a report that could not be printed),
//    every output complete and correct: never some of each;
//  - no temporary or backup file is left in the folder;
//  - a run whose outputs stayed as they were says nothing of saving them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/test_files.h"

struct Scenario {
    std::string name;
    std::string program;  // the program's path
    std::vector<std::string> arguments;
    std::map<std::string, Bytes> inputs;  // files in the folder before the run
    std::map<std::string, Bytes> older;   // older outputs in the folder before the run
    std::vector<std::string> outputs;     // the files the run writes
    std::string successWord;              // a word that only a successful run prints ("saved")
};

// The scenarios of both programs: pressling's crunch (FXE, GXB and bare
// data, each with and without an older output) and -u, romsplice's split
// (with both, one or no older outputs) and link.
std::vector<Scenario> allScenarios();

// How a run ended.
struct RunEnd {
    int status = -1;       // exit status, or 128 + the signal that ended it
    int signal = 0;        // the signal that ended it
    std::string messages;  // standard output and standard error
};

// Runs `argv` (argv[0] a path) in `folder`, standard output and standard
// error to files beside it, standard input from /dev/null. When
// `signalAfterMicroseconds` is not negative, the process named by
// `signalTarget` (0: the started process; 1: its first child, the program
// that strace starts) gets `signalNumber` that long after the start.
RunEnd runInFolder(const std::vector<std::string>& argv, const std::string& folder, long signalAfterMicroseconds = -1,
                   int signalNumber = 0, int signalTarget = 0);

// strace (which must work here: straceWorks) following every process, with
// its seccomp filter, writing its log to `log`, tracing the system calls
// `traced` and, when `injection` is not empty, "-e inject=<injection>".
std::vector<std::string> straceCommand(const std::string& traced, const std::string& injection,
                                       const std::string& log = "/dev/null");

// A fresh folder holding the scenario's inputs and older outputs.
void prepareFolder(const Scenario& scenario, const std::string& folder);

// What an undisturbed run writes: each output's bytes (the run must succeed).
std::map<std::string, Bytes> referenceOutputs(const Scenario& scenario, const std::string& scratch);

// Checks the promise after a run that ended as `end`; an empty string when
// it holds, else what broke it.
std::string promiseBroken(const Scenario& scenario, const std::map<std::string, Bytes>& reference,
                          const std::string& folder, const RunEnd& end);
