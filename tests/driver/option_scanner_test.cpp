/*
 * Tests options::getopt together with the optind, optarg and optopt globals it shares with its
 * callers. Scan builds a writable argv from words, with the program name first and a null at the
 * end, and resets optind so each test starts a new scan. The parameterised cases run the driver's
 * option string to the end and check each returned letter and argument, optind, and the order
 * getopt leaves the words in, since it moves options ahead of file names. The single tests cover
 * the '+', '-' and ':' prefixes of the option string, optional arguments, an argument count below
 * one, and silence on errors.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/option_scanner.h"

namespace {

// A letter followed by ':' takes an argument (t, a, A, b, B); g, h, d, f and F take none, and any
// other letter, such as q, is unknown.
constexpr const char* driverOptions = "t:a:A:b:B:ghdfF";

// One call of getopt as a test sees it.
struct Step {
    int result;
    std::string argument;  // optarg, "" when none
    int optopt = 0;        // checked when not 0
};

// Holds a mutable argument vector (program name first) and scans it anew.
class Scan {
public:
    // argv holds pointers into the strings in storage, which is not resized after this loop, so
    // the pointers stay valid; getopt reorders only argv, never storage.
    explicit Scan(std::vector<std::string> words) : storage(std::move(words)) {
        storage.insert(storage.begin(), "pressling");
        for (auto& word : storage) argv.push_back(word.data());
        // A null entry after the last word, as in the argv that main receives.
        argv.push_back(nullptr);
        // optind is a global and persists from one test to the next, so it is reset here;
        // otherwise a new Scan would begin wherever the previous one stopped.
        options::optind = 0;
    }

    Step next(const char* optionString = driverOptions) {
        // argc is storage.size(), the program name plus the words, so the trailing null in argv is
        // not counted.
        int result = options::getopt(static_cast<int32_t>(storage.size()), argv.data(), optionString);
        return {result, options::optarg ? options::optarg : "", options::optopt};
    }

    std::vector<std::string> words() const {
        std::vector<std::string> result;
        // Reading argv rather than storage shows the order after getopt has moved options forward,
        // and starting at 1 skips the program name.
        for (size_t i = 1; i < storage.size(); ++i) result.emplace_back(argv[i]);
        return result;
    }

private:
    std::vector<std::string> storage;
    std::vector<char*> argv;
};

struct ScanCase {
    const char* name;
    std::vector<std::string> words;
    std::vector<Step> steps;  // the last one is the -1
    // Index of the first non-option word after the scan. For OptionsAfterFiles, argv becomes
    // pressling -A 0 in out, so optind is 3, pointing at "in".
    int finalOptind;
    std::vector<std::string> finalWords;
};

class OptionScannerCases : public ::testing::TestWithParam<ScanCase> {};

TEST_P(OptionScannerCases, ReturnsLettersAndPermutes) {
    const ScanCase& c = GetParam();
    Scan scan(c.words);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        Step got = scan.next();
        SCOPED_TRACE("call " + std::to_string(i + 1));
        EXPECT_EQ(got.result, c.steps[i].result);
        EXPECT_EQ(got.argument, c.steps[i].argument);
        if (c.steps[i].optopt != 0) {
            EXPECT_EQ(got.optopt, c.steps[i].optopt);
        }
    }
    EXPECT_EQ(options::optind, c.finalOptind);
    EXPECT_EQ(scan.words(), c.finalWords);
}

// The name generator turns each case's name into its test name, so names must be unique and
// contain only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    DriverOptionString, OptionScannerCases,
    ::testing::Values(
        ScanCase{"OptionsAfterFiles", {"in", "out", "-A", "0"}, {{'A', "0"}, {-1, ""}}, 3, {"-A", "0", "in", "out"}},
        ScanCase{"GroupedLetters", {"-gd", "in", "out"}, {{'g', ""}, {'d', ""}, {-1, ""}}, 2, {"-gd", "in", "out"}},
        ScanCase{"AttachedArgument", {"-A0", "in", "out"}, {{'A', "0"}, {-1, ""}}, 2, {"-A0", "in", "out"}},
        ScanCase{"DoubleDashEndsOptions", {"--", "-x", "out"}, {{-1, ""}}, 2, {"--", "-x", "out"}},
        ScanCase{"LoneDashIsAFile", {"-", "out"}, {{-1, ""}}, 1, {"-", "out"}},
        ScanCase{"MissingArgumentAtEnd", {"in", "out", "-t"}, {{'?', "", 't'}, {-1, ""}}, 2, {"-t", "in", "out"}},
        ScanCase{"UnknownLetter", {"-q", "in", "out"}, {{'?', "", 'q'}, {-1, ""}}, 2, {"-q", "in", "out"}},
        ScanCase{
            "UnknownLetterThenKnownInSameWord", {"-xg", "f"}, {{'?', "", 'x'}, {'g', ""}, {-1, ""}}, 2, {"-xg", "f"}},
        ScanCase{"ArgumentThatLooksLikeAnOption", {"-t", "-g", "in"}, {{'t', "-g"}, {-1, ""}}, 3, {"-t", "-g", "in"}},
        ScanCase{"ColonIsNeverALetter", {"-:", "in"}, {{'?', "", ':'}, {-1, ""}}, 2, {"-:", "in"}},
        ScanCase{"InterleavedFilesAndOptions",
                 {"in", "-A", "0", "out", "-g", "extra"},
                 {{'A', "0"}, {'g', ""}, {-1, ""}},
                 4,
                 {"-A", "0", "-g", "in", "out", "extra"}},
        ScanCase{"DoubleDashAfterFiles", {"in", "--", "-g"}, {{-1, ""}}, 2, {"--", "in", "-g"}},
        ScanCase{"NoWords", {}, {{-1, ""}}, 1, {}}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return info.param.name; });

TEST(OptionScanner, LeadingPlusStopsAtTheFirstNonOption) {
    Scan scan({"in", "-g"});
    // A leading '+' stops at the first non-option: "in" ends the scan at once, optind stays at 1
    // and nothing is moved.
    EXPECT_EQ(scan.next("+gd").result, -1);
    EXPECT_EQ(options::optind, 1);
    EXPECT_EQ(scan.words(), (std::vector<std::string>{"in", "-g"}));
}

TEST(OptionScanner, LeadingMinusReturnsNonOptionsInOrder) {
    Scan scan({"in", "-g", "out"});
    // A leading '-' returns each non-option in place as result 1, with the word in optarg, so
    // files and options come back in command-line order, and optind ends at 4, past all three
    // words.
    Step first = scan.next("-g");
    EXPECT_EQ(first.result, 1);
    EXPECT_EQ(first.argument, "in");
    EXPECT_EQ(scan.next("-g").result, 'g');
    Step third = scan.next("-g");
    EXPECT_EQ(third.result, 1);
    EXPECT_EQ(third.argument, "out");
    EXPECT_EQ(scan.next("-g").result, -1);
    EXPECT_EQ(options::optind, 4);
}

TEST(OptionScanner, LeadingColonReportsMissingArgumentWithColon) {
    Scan scan({"-t"});
    // With a leading ':', a missing argument returns ':' rather than '?', so a caller can tell it
    // apart from an unknown letter.
    Step got = scan.next(":t:");
    EXPECT_EQ(got.result, ':');
    EXPECT_EQ(got.optopt, 't');
}

TEST(OptionScanner, OptionalArgumentIsTakenOnlyWhenAttached) {
    // With "o::" the argument is taken only from the same word: "-ovalue" gives "value", while "-o
    // file" gives none and leaves "file" as an operand at optind 3.
    Scan scan({"-ovalue", "-o", "file"});
    Step attached = scan.next("o::");
    EXPECT_EQ(attached.result, 'o');
    EXPECT_EQ(attached.argument, "value");
    Step alone = scan.next("o::");
    EXPECT_EQ(alone.result, 'o');
    EXPECT_EQ(alone.argument, "");
    EXPECT_EQ(scan.next("o::").result, -1);
    EXPECT_EQ(options::optind, 3);
}

TEST(OptionScanner, ArgumentCountBelowOneChangesNothing) {
    Scan scan({"-g"});
    options::optind = 5;
    // With an argument count of 0, even with a null argv, getopt returns -1 at once and leaves the
    // preset optind of 5 as it was.
    EXPECT_EQ(options::getopt(0, nullptr, driverOptions), -1);
    EXPECT_EQ(options::optind, 5);
}

TEST(OptionScanner, PrintsNothing) {
    // Both an unknown letter (-q) and a missing argument (-t) go through the error paths, and
    // neither may write to standard error or standard output.
    Scan scan({"-q", "-t"});
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    while (scan.next().result != -1) {}
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
