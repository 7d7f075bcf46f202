#include "adminapi/protocol/command_protocol.h"

#include <openssl/crypto.h>

commandProtocol::~commandProtocol() {
    // The password must not linger in freed memory.
    if (!password_.isEmpty()) OPENSSL_cleanse(const_cast<char*>(password_.getChars()), password_.length());
}

void commandProtocol::setIDPasswordDomain(const char* userid, const char* password, const char* domain) {
    if (!password_.isEmpty()) OPENSSL_cleanse(const_cast<char*>(password_.getChars()), password_.length());
    userid_ = userid;
    password_ = password;
    domain_ = domain;
}
