// What the driver hands to an engine's start and crunch.
#pragma once

#include <cstdint>

class InputStream;
class TokenList;

struct CrunchParameters {
    uint8_t* outputBuffer;
    int32_t outputCapacity;
    int32_t goodMatchLength;
    int32_t maxMatchLength;
    int32_t maxShortMatchDistance;
    int32_t maxChainSteps;
    int32_t tokenCapacity;
    InputStream* reader;
    TokenList* tokenList;
};
