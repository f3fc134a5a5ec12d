#include "engines/token_list.h"

TokenList::TokenList(int32_t tokenCapacity) : items(new Token[tokenCapacity]), count(0), capacity(tokenCapacity) {}

TokenList::~TokenList() { delete[] items; }
