/*
 * Runs the romsplice program under test in a scratch folder, optionally with a file-size limit,
 * and gives the exact banner and usage texts it prints. It also builds firmware images that hold
 * the bios at offset 0, a little-endian menu length word at menuLengthAt and the menu behind that
 * word, with zeros everywhere else.
 */
#include "support/fwtool/romsplice_runs.h"

#include <algorithm>

#include "support/full_disk.h"

ProgramRun runRomsplice(const std::vector<std::string>& arguments, const ScratchDir& dir) {
    // The program path comes from programUnderTest, given this variable name and the build's
    // binary.
    return runProgram(romsplicePath(), arguments, dir.path().string());
}

ProgramRun runRomspliceWithFileSizeLimit(const std::vector<std::string>& arguments, const ScratchDir& dir,
                                         long limitBytes) {
    return runWithFileSizeLimit(ROMSPLICE_BINARY, arguments, dir.path().string(), limitBytes);
}

std::string bannerText() { return "\nromsplice V0.0.1\n\n"; }

std::string usageText() {
    return "usage: romsplice [switches]\n\n"
           "-i <fw.bin>         show information on firmware\n"
           "-s <fw.bin>         split firmware\n"
           "-l <fw.bin>         link firmware\n"
           "-b <bios.bin>       set bios-file name (default=\"bios.bin\")\n"
           "-m <menu.gxb>       set menu-file name (default=\"menu.gxb\")\n"
           "-v                  verbose mode, print lotta detailed info.\n"
           "-h, --help          show this help\n"
           "-V, --version       show the version\n";
}

Bytes menuArea(const Bytes& menu) {
    // The area runs from menuLengthAt to the end of the image, 524288 - 32768 = 491520 bytes, so
    // the menu must fit in the 491516 bytes behind the length word.
    Bytes area(imageBytes - menuLengthAt, 0);
    const uint32_t length = static_cast<uint32_t>(menu.size());
    // The length is stored little-endian: 0x1234 becomes 34 12 00 00.
    for (int i = 0; i < 4; ++i) area[i] = static_cast<uint8_t>(length >> (8 * i));
    std::copy(menu.begin(), menu.end(), area.begin() + 4);
    return area;
}

Bytes makeImage(const Bytes& bios, const Bytes& menu) {
    Bytes image(imageBytes, 0);
    std::copy(bios.begin(), bios.end(), image.begin());
    const Bytes area = menuArea(menu);
    // The area is copied after the bios, so any bios bytes from menuLengthAt on are overwritten.
    std::copy(area.begin(), area.end(), image.begin() + menuLengthAt);
    return image;
}

std::string romsplicePath() { return programUnderTest("PRESSLING_TEST_ROMSPLICE", ROMSPLICE_BINARY); }
