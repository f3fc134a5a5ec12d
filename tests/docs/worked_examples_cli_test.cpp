// The worked examples of docs/crunched-data.md, docs/fxe0.md and
// docs/fxe2.md are the exact bytes pressling writes. Each example's hex dump
// is read from the document itself (the first fenced block after the
// example's bold title), so a document that drifts from the program fails
// here, and so does a program that drifts from its documents.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/test_files.h"

namespace {

std::string documentText(const std::string& name) {
    std::ifstream file(std::string(PRESSLING_DOCS_DIR) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool isHexByte(const std::string& token) {
    return token.size() == 2 && std::isxdigit(static_cast<unsigned char>(token[0])) &&
           std::isxdigit(static_cast<unsigned char>(token[1]));
}

// The bytes of the first fenced block after `title`. A line may begin with
// an offset ("10:"); its bytes are the two-digit hex tokens up to the first
// other token (a text column).
Bytes exampleBytes(const std::string& document, const std::string& title) {
    const std::string text = documentText(document);
    const size_t at = text.find(title);
    if (at == std::string::npos) {
        ADD_FAILURE() << document << " has no example \"" << title << "\"";
        return {};
    }
    const size_t open = text.find("```\n", at);
    const size_t close = text.find("```", open + 4);
    std::istringstream block(text.substr(open + 4, close - open - 4));
    Bytes bytes;
    for (std::string line; std::getline(block, line);) {
        std::istringstream tokens(line);
        std::string token;
        bool first = true;
        while (tokens >> token) {
            if (first && token.back() == ':') {
                first = false;
                continue;
            }
            first = false;
            if (!isHexByte(token)) break;
            bytes.push_back(static_cast<uint8_t>(std::stoi(token, nullptr, 16)));
        }
    }
    return bytes;
}

struct WorkedExample {
    const char* document;
    const char* title;  // the example's bold title, as the document has it
    int algorithm;
    std::string input;
};

void PrintTo(const WorkedExample& example, std::ostream* os) { *os << example.document << ": " << example.title; }

std::string repeated(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

class DocumentExample : public ::testing::TestWithParam<WorkedExample> {};

TEST_P(DocumentExample, IsWhatPresslingWrites) {
    const WorkedExample& example = GetParam();
    const Bytes documented = exampleBytes(example.document, example.title);
    ASSERT_FALSE(documented.empty());

    ScratchDir scratch;
    writeFile(scratch.file("in"), example.input);
    const ProgramRun run =
        runPressling({"-d", "-A", std::to_string(example.algorithm), scratch.file("in"), scratch.file("out")});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(readFile(scratch.file("out")), documented);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, DocumentExample,
    ::testing::Values(WorkedExample{"crunched-data.md", "**An empty input**", 0, ""},
                      WorkedExample{"crunched-data.md", "**The two bytes \"ab\"**", 0, "ab"},
                      WorkedExample{"fxe0.md", "**\"ab\" repeated 32 times**", 0, repeated("ab", 32)},
                      WorkedExample{"fxe0.md",
                                    "**\"how much wood would a woodchuck chuck if a woodchuck could chuck wood\"**", 0,
                                    "how much wood would a woodchuck chuck if a woodchuck could chuck wood"},
                      WorkedExample{"fxe2.md", "**The one byte \"x\" (0x78):**", 2, "x"},
                      WorkedExample{"fxe2.md", "**\"ab\" repeated 32 times**", 2, repeated("ab", 32)}));

}  // namespace
