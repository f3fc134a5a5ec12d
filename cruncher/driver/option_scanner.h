// Command-line option scanner with the conventions of GNU getopt (grouped
// letters, attached or separate arguments, "--", permutation of the argument
// vector), except that it never prints anything and reads no environment.
#pragma once

#include <cstdint>

namespace options {

// Index of the next word to scan; after the end of the options, of the first non-option.
extern int32_t optind;
// Argument of the option letter just returned, or nullptr.
extern char* optarg;
// The letter that caused the last '?' or ':' result.
extern int32_t optopt;

// Returns the next option letter; '?' for an unknown letter or a missing
// argument (':' for a missing argument when optionString begins with ':');
// 1 for a non-option when optionString begins with '-'; -1 at the end.
// Reorders the pointers of argv in place. Set optind to 0 to scan anew.
int32_t getopt(int32_t argc, char** argv, const char* optionString);

}  // namespace options
