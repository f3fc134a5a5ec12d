// The manual pages against the programs: every option that a program's
// usage text lists (as the built program prints it) has an entry of its own
// in the OPTIONS section of its manual page, the pages carry the release
// version of project(), and groff renders them without a warning.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/fwtool/romsplice_runs.h"
#include "support/run_program.h"
#include "support/shell_runs.h"
#include "support/test_files.h"

namespace {

std::string manPage(const std::string& program) {
    std::ifstream file(std::string(PRESSLING_MAN_DIR) + "/" + program + ".1");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The options a usage text lists: the words at the start of its lines that
// look like options ("  -t string Set ...", "-h, --help  show ...").
std::set<std::string> usageOptions(const std::string& usage) {
    static const std::regex optionLine(R"(^\s*(--?[A-Za-z][A-Za-z-]*)(,\s*(--?[A-Za-z][A-Za-z-]*))?)");
    std::set<std::string> options;
    std::istringstream lines(usage);
    for (std::string line; std::getline(lines, line);) {
        std::smatch found;
        if (!std::regex_search(line, found, optionLine)) continue;
        options.insert(found[1]);
        if (found[3].matched) options.insert(found[3]);
    }
    return options;
}

// The options that have an entry in the page's OPTIONS section: the tag
// line after each .TP (".BI \-t \" string\"", ".BR \-V \", \" \-\-version").
std::set<std::string> documentedOptions(const std::string& page) {
    static const std::regex optionWord(R"(\\-(\\-)?([A-Za-z][A-Za-z\\-]*))");
    std::set<std::string> options;
    std::istringstream lines(page);
    bool inOptions = false;
    bool tagNext = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(".SH", 0) == 0) inOptions = line == ".SH OPTIONS";
        if (!inOptions) continue;
        if (tagNext) {
            for (auto word = std::sregex_iterator(line.begin(), line.end(), optionWord); word != std::sregex_iterator();
                 ++word) {
                std::string name = (*word)[2];
                name = std::regex_replace(name, std::regex(R"(\\-)"), "-");
                options.insert(((*word)[1].matched ? "--" : "-") + name);
            }
        }
        tagNext = line == ".TP";
    }
    return options;
}

std::string joined(const std::set<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

struct ProgramPages {
    const char* program;
    size_t specifiedOptions;  // how many options the specified usage lines hold at least
};

void PrintTo(const ProgramPages& pages, std::ostream* out) { *out << pages.program; }

class ManPageTest : public ::testing::TestWithParam<ProgramPages> {};

ProgramRun helpRun(const std::string& program) {
    if (program == "pressling") return runPressling({"--help"});
    ScratchDir dir;
    return runRomsplice({"-h"}, dir);
}

TEST_P(ManPageTest, HasAnEntryForEveryOptionOfTheUsageText) {
    const std::string program = GetParam().program;
    const ProgramRun help = helpRun(program);
    // Both streams: the usage text is the same wherever it is printed.
    const std::set<std::string> listed = usageOptions(help.output + help.errors);
    ASSERT_GE(listed.size(), GetParam().specifiedOptions) << "usage text:\n" << help.output << help.errors;

    const std::string page = manPage(program);
    ASSERT_FALSE(page.empty()) << "no manual page " << program << ".1 in " << PRESSLING_MAN_DIR;
    const std::set<std::string> documented = documentedOptions(page);
    std::set<std::string> missing;
    for (const std::string& option : listed) {
        if (!documented.count(option)) missing.insert(option);
    }
    EXPECT_TRUE(missing.empty()) << program << ".1 has no entry for " << joined(missing)
                                 << " (entries: " << joined(documented) << ")";
}

TEST_P(ManPageTest, CarriesTheReleaseVersion) {
    const std::string program = GetParam().program;
    const std::string page = manPage(program);
    const std::string title = page.substr(page.find("\n.TH ") + 1, page.find('\n', page.find("\n.TH ") + 1));
    EXPECT_NE(title.find("\"" + program + " " + PRESSLING_VERSION + "\""), std::string::npos) << title;
    EXPECT_EQ(page.find('@'), std::string::npos) << "a placeholder was left unfilled";
}

TEST_P(ManPageTest, RendersWithoutWarnings) {
    if (programsRunUnderWine()) GTEST_SKIP() << "the pages do not depend on the programs under test";
    const std::string page = std::string(PRESSLING_MAN_DIR) + "/" + GetParam().program + ".1";
    ScratchDir dir;
    const ProgramRun groff = runShell("groff -man -Tutf8 -ww -z " + shellQuoted(page), dir.path().string());
    EXPECT_EQ(groff.status, 0);
    EXPECT_EQ(groff.errors, "");
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ManPageTest,
                         ::testing::Values(ProgramPages{"pressling", 12}, ProgramPages{"romsplice", 6}),
                         [](const auto& info) { return std::string(info.param.program); });

bool hasLine(const std::string& text, const std::string& line) {
    std::istringstream lines(text);
    for (std::string each; std::getline(lines, each);) {
        if (each == line) return true;
    }
    return false;
}

// The version line of each program is the release version of the pages,
// once its usage text lists --version.
TEST(VersionLine, MatchesTheManPages) {
    ScratchDir dir;
    const ProgramRun presslingHelp = runPressling({"--help"});
    const ProgramRun romspliceHelp = runRomsplice({"-h"}, dir);
    bool checked = false;
    if ((presslingHelp.output + presslingHelp.errors).find("--version") != std::string::npos) {
        const ProgramRun run = runPressling({"--version"});
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(hasLine(run.output, std::string("pressling ") + PRESSLING_VERSION)) << run.output;
        checked = true;
    }
    if (romspliceHelp.output.find("--version") != std::string::npos) {
        const ProgramRun run = runRomsplice({"--version"}, dir);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(hasLine(run.output, std::string("romsplice ") + PRESSLING_VERSION)) << run.output;
        checked = true;
    }
    if (!checked) GTEST_SKIP() << "neither usage text lists --version yet";
}

}  // namespace
