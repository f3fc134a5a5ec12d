// The literal runs and matches of one chunk, as the match finder hands them to an engine.
#pragma once

#include <cstdint>

struct Token {
    int32_t distanceOrCount;  // literal run: byte count (>= 1); match: distance (1..window)
    int32_t length;           // literal run: 0; match: length (>= 2)
    const uint8_t* source;    // literal run: first byte, in the match finder's buffer
    int32_t symbol;           // FXE2 keeps a match's main symbol here between its passes
};

class TokenList {
public:
    explicit TokenList(int32_t capacity);
    virtual ~TokenList();

    TokenList(const TokenList&) = delete;
    TokenList& operator=(const TokenList&) = delete;

    // Fills the token at `count` (not its symbol) and counts it. The capacity is
    // not tested: the match finder never puts more than one chunk into the list.
    void append(int32_t distanceOrCount, int32_t length, const uint8_t* source) {
        Token& token = items[count++];
        token.distanceOrCount = distanceOrCount;
        token.length = length;
        token.source = source;
    }

    Token* items;  // as many as the constructor's capacity
    int32_t count;
};
