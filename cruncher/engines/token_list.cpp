/*
 * Owns a token array allocated once at full capacity and freed on destruction.
 */
#include "engines/token_list.h"

TokenList::TokenList(int32_t capacity) : items(new Token[capacity]), count(0) {}

TokenList::~TokenList() { delete[] items; }
