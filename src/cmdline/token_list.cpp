/*
 * Keeps copies of tokens in a list: addToken stores a clone, getToken downcasts on each read and
 * yields null when the element is not an EKBToken.
 */
#include <oxadmin/cmdline_tokenizer.h>

TokenList::~TokenList() = default;

void TokenList::addToken(const EKBToken& token) { add(token.clone()); }

const EKBToken* TokenList::getToken(std::size_t i) const { return dynamic_cast<const EKBToken*>(get(i)); }

ZObject_6_0* TokenList::clone() const { return new TokenList(*this); }
