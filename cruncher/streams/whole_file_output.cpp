/*
 * Drives common::OutputFiles for one output. open prepares a numbered file and leaves its creation
 * to the writer's first byte. commit flushes, takes the stream back from the writer and finishes
 * it, then puts the file in place; discard or the destructor drop it instead. openedWriter is set
 * only between open and commit or discard.
 */
#include "streams/whole_file_output.h"

#include <cerrno>

WholeFileOutput::WholeFileOutput(std::string path) : finalPath(std::move(path)) {}

WholeFileOutput::~WholeFileOutput() {
    if (openedWriter != nullptr) discard(*openedWriter);
}

bool WholeFileOutput::open(fwriter& writer) {
    int error = 0;
    const int number = files.prepare(finalPath, error);
    if (number < 0) {
        systemError = error != 0 ? error : EIO;
        return false;
    }
    // The file itself is created when the first byte is written.
    writer.adoptLater([this, number](int& createError) { return files.create(number, createError); });
    openedWriter = &writer;
    return true;
}

bool WholeFileOutput::commit(fwriter& writer) {
    const bool written = writer.state() == 0 && writer.flush() == 0;
    if (!written) systemError = writer.lastError() != 0 ? writer.lastError() : EIO;
    int error = 0;
    // Cleared before the stream is taken back, so the destructor does not discard again once
    // commit has started.
    openedWriter = nullptr;
    std::FILE* file = writer.release();
    const bool finished = file != nullptr && files.finish(file, written, error);
    // Finishing is still done after a failed write, so the stream is closed, but the write's own
    // error is the one kept.
    if (!written) return false;
    if (!finished) {
        systemError = error != 0 ? error : EIO;
        return false;
    }
    std::string failedPath;
    if (!files.commit(failedPath, error)) {
        systemError = error != 0 ? error : EIO;
        files.discard();
        return false;
    }
    return true;
}

std::vector<std::string> WholeFileOutput::takeWarnings() { return files.takeWarnings(); }

void WholeFileOutput::discard(fwriter& writer) {
    openedWriter = nullptr;
    int ignored = 0;
    if (std::FILE* file = writer.release()) files.finish(file, false, ignored);
    files.discard();
}
