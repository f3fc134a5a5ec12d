/*
 * Creates uniquely named scratch folders and reads and writes whole files as byte vectors. It also
 * locates fixtures under PRESSLING_TEST_DATA_DIR and makes seeded pseudo-random bytes that repeat
 * for the same seed.
 */
#include "support/test_files.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include <unistd.h>

namespace fs = std::filesystem;

// The name joins the process id, a per-process serial and 16 random bits; the loop retries until
// create_directory reports that it made a new folder.
ScratchDir::ScratchDir() {
    static int serial = 0;
    std::random_device entropy;
    for (;;) {
        root = fs::temp_directory_path() / ("pressling-test-" + std::to_string(getpid()) + "-" +
                                            std::to_string(++serial) + "-" + std::to_string(entropy() & 0xFFFF));
        if (fs::create_directory(root)) return;
    }
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // Restores owner permissions on the root first so that removal can proceed after a test has
    // restricted them; errors are ignored in a destructor.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root, ignored);
}

Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void writeFile(const fs::path& path, const std::string& text) { writeFile(path, Bytes(text.begin(), text.end())); }

std::string dataPath(const std::string& name) { return (fs::path(PRESSLING_TEST_DATA_DIR) / name).string(); }

Bytes dataFile(const std::string& name) { return readFile(dataPath(name)); }

Bytes randomBytes(size_t count, uint32_t seed) {
    std::mt19937 generator(seed);
    Bytes bytes(count);
    // Keeps the top 8 bits of each 32-bit output.
    for (auto& byte : bytes) byte = static_cast<uint8_t>(generator() >> 24);
    return bytes;
}
