// The parser base and the small value classes parsers hand out.
#include <oxadmin/cmdline_parser.h>

Option::Option(const ZUTF8String_6_0& name, unsigned int kind) : EKBToken(name), kind_(kind) {}
Option::~Option() = default;
// Each clone returns a new heap copy made by the copy constructor.
ZObject_6_0* Option::clone() const { return new Option(*this); }

FoundOption::FoundOption(const ZUTF8String_6_0& value, unsigned int index) : value_(value), index_(index) {}
FoundOption::~FoundOption() = default;
ZObject_6_0* FoundOption::clone() const { return new FoundOption(*this); }

FoundOptionList::~FoundOptionList() = default;

const FoundOption* FoundOptionList::getFoundOption(std::size_t i) const {
    // dynamic_cast yields null when element i is not a FoundOption.
    return dynamic_cast<const FoundOption*>(get(i));
}

ZObject_6_0* FoundOptionList::clone() const { return new FoundOptionList(*this); }

CommandParser::CommandParser(Command* command, commandMode mode) : command_(command), mode_(mode) {}
CommandParser::~CommandParser() = default;

TokenList& CommandParser::foundTokens() { return foundTokens_; }
FoundOptionList& CommandParser::foundOptions() { return foundOptions_; }
// The base parser's help topic is always "general".
ZUTF8String_6_0 CommandParser::getHelpTopic() const { return "general"; }
CommandParser::commandMode CommandParser::getCmode() const { return mode_; }
// Both tests read the one mode, so a parser is at most one of deprecated and undocumented.
bool CommandParser::isDeprecated() const { return getCmode() == deprecated; }
// Stores whatever mode it is given, not only deprecated.
void CommandParser::setDeprecated(commandMode mode) { mode_ = mode; }
bool CommandParser::isUndocumented() const { return getCmode() == undocumented; }
