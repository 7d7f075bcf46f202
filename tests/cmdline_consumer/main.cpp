// Tokenizes and parses one line through liboxadmin.so's exported toolkit classes.
#include <oxadmin/cmdline.h>

#include <cstdio>
#include <memory>

namespace {

// Counted rather than stopping at the first failed check, so one run reports every failed check
// and main returns 1 if any failed.
int failures = 0;

void expect(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "cmdline_consumer: %s\n", what);
        ++failures;
    }
}

}  // namespace

int main() {
    StdTokenizer tokenizer;
    TokenList line;
    // The test expects a return of 1 and five tokens: User, cr, -g, admins and the quoted Bob
    // Smith as a single token.
    expect(tokenizer.tokenize("User cr -g admins \"Bob Smith\"", line) == 1, "tokenize");
    expect(line.size() == 5, "five tokens");

    StdCmdParser parser("user create [-force] [-group <name>] <user-name>", "Creates a user.", nullptr);
    // "User cr" must match "user create" and "-g" must match "-group" by abbreviation, which is
    // why an abbreviated fit is expected rather than an exact one.
    expect(parser.checkCommand(line) == CommandParser::fitsAbbreviated, "abbreviated fit");
    expect(parser.foundTokens().size() == 3, "three found tokens");
    // Index 2 counts from the matched words (user, create), so the quoted name is the third found
    // token; the option value is kept apart among the found options.
    const EKBToken* name = parser.foundTokens().getToken(2);
    expect(name && name->getText().str() == "Bob Smith", "user name");
    const FoundOption* group = parser.foundOptions().getFoundOption(0);
    // The index is the option's place in the usage: -force is 0 and -group is 1.
    expect(group && group->getIndex() == 1 && group->getValue().str() == "admins", "group option");

    // Virtual calls and type information cross the library boundary.
    std::unique_ptr<ZObject_6_0> copy(parser.clone());
    auto* cloned = dynamic_cast<CommandParser*>(copy.get());
    expect(cloned && cloned->getHelpTopic().str() == "user", "clone and help topic");

    unsigned int level = 0;
    expect(EKBToken("permit,deny").asAuditLevel(level) == 1 && level == 3, "audit level");
    // Only non-empty text is checked, which shows the catalogue text is reachable from outside the
    // library.
    expect(!EKBToken::formatBool(1).isEmpty(), "catalogue text");

    ZUTF8String_6_0 out;
    tokenizer.format(parser.foundTokens(), out);
    std::printf("parsed: %s\n", out.c_str());
    return failures == 0 ? 0 : 1;
}
