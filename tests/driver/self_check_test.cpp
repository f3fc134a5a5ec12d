// The check before every commit: crunched data must unpack to exactly the
// bytes that were crunched; any other outcome is named, and fails the run.
#include "driver/self_check.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "driver/crunch_steps.h"
#include "driver/cruncher_run.h"
#include "driver/option_scanner.h"
#include "driver/whole_input_writer.h"
#include "engines/fxe3/fxe3_encoder.h"
#include "support/test_files.h"
#include "support/test_programs.h"

namespace {

TEST(SelfCheck, OnlyTheExactInputPasses) {
    const Bytes input = randomBytes(3000, 21);
    const Bytes data = frameFxe3(encodeFxe3(input.data(), static_cast<uint32_t>(input.size()), nullptr),
                                 static_cast<uint32_t>(input.size()));
    EXPECT_EQ(unpacksTo(data.data(), data.size(), input.data(), input.size()), "");

    Bytes other = input;
    other[1234] ^= 1;
    EXPECT_EQ(unpacksTo(data.data(), data.size(), other.data(), other.size()),
              "it unpacks to other bytes (the first difference at offset 1234)");
    EXPECT_EQ(unpacksTo(data.data(), data.size(), input.data(), input.size() - 1),
              "it unpacks to 3000 bytes instead of 2999");

    Bytes damaged = data;
    damaged[damaged.size() / 2] ^= 0x40;
    const std::string fault = unpacksTo(damaged.data(), damaged.size(), input.data(), input.size());
    EXPECT_EQ(fault.rfind("it does not unpack: ", 0), 0u) << fault;
}

}  // namespace

namespace {

// The verdict counts: crunched data that a faulty encoder spoiled (one
// byte flipped once written) fails the run, names why, and leaves the older
// output as it was.
TEST(SelfCheck, SpoiledCrunchedDataFailsTheRunAndKeepsTheOlderOutput) {
    for (const char* algorithm : {"0", "2", "3"}) {
        SCOPED_TRACE(algorithm);
        ScratchDir dir;
        writeFile(dir.file("in.gxb"), smallProgram(5000));
        writeFile(dir.file("out.fxe"), Bytes{'o', 'l', 'd'});
        const std::string input = dir.file("in.gxb");
        const std::string output = dir.file("out.fxe");
        std::vector<std::string> words = {"pressling", "-q", "-A", algorithm, input, output};
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        options::optind = 0;  // a fresh scan of the new command line
        flipCrunchedByteForTests(40);
        testing::internal::CaptureStderr();
        const int status = runCruncher(static_cast<int>(words.size()), argv.data());
        const std::string errors = testing::internal::GetCapturedStderr();
        flipCrunchedByteForTests(-1);
        EXPECT_EQ(status, 1);
        EXPECT_NE(errors.find("** Error: the crunched data does not match the input ("), std::string::npos) << errors;
        EXPECT_NE(errors.find("'" + output + "' left as it was.."), std::string::npos) << errors;
        EXPECT_EQ(readFile(output), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
    }
}

}  // namespace
