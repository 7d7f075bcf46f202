// EKBToken: the text forms of IP authentication entries.
#include <oxadmin/cmdline_token.h>

#include "cmdline/text_scan.h"
#include "runtime/svc/catalog.h"
#include "runtime/svc/statuses.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <string>

namespace {

// The dotted form of an IPv4 address in network byte order.
std::string dotted(unsigned int address) {
    in_addr a{};
    a.s_addr = address;
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

}  // namespace

ZUTF8String_6_0 EKBToken::formatIPAuth(unsigned int level) { return oxcmd::printfText("%u", level); }

ZUTF8String_6_0 EKBToken::formatIPAuth(unsigned int network, unsigned int netmask, unsigned int level) {
    std::string out = dotted(network) + "    " + dotted(netmask) + "    ";
    out += level == ipAuthForbidden ? std::string("Forbidden") : oxcmd::printfText("%u", level);
    return out;
}

ZUTF8String_6_0 EKBToken::formatIPAuth(const ZUTF8String_6_0& network, const ZUTF8String_6_0& netmask,
                                       unsigned int level, int forbidden) {
    std::string out;
    if (level == ipAuthForbidden)
        out = ox_i18n_msg_utf8(oxstatus::kMsgForbidden) + "  ";
    else  // the level field is eleven wide, with at least one blank after the number
        out = ox_i18n_msg_utf8(oxstatus::kMsgLevel) + " " + oxcmd::printfText("%-10u ", level);
    if (forbidden) {
        out += ox_i18n_msg_utf8(oxstatus::kMsgAnyOtherNetwork) + "\n";
    } else {
        out += ox_i18n_msg_utf8(oxstatus::kMsgNetwork) + " " + network.str() + "\n";
        out += std::string(31, ' ') + ox_i18n_msg_utf8(oxstatus::kMsgNetmask) + " " + netmask.str() + "\n";
    }
    return out;
}
