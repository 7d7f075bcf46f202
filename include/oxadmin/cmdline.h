// The command-line toolkit of liboxadmin, for programs that read administration commands:
//
//   StdTokenizer   splits a line into a TokenList and formats one back   <oxadmin/cmdline_tokenizer.h>
//   EKBToken       one token, with conversions to and from API values    <oxadmin/cmdline_token.h>
//   StdCmdParser   matches a TokenList against one command's usage       <oxadmin/cmdline_parser.h>
//
// Conventions: text is UTF-8; conversions from text return 1 or 0 and never throw; conversions to
// text return ZUTF8String_6_0 by value; lists own their elements. The library itself never calls
// these classes. docs/cmdline-toolkit.md describes the text forms and result codes.
#ifndef OXADMIN_CMDLINE_H
#define OXADMIN_CMDLINE_H

#include <oxadmin/cmdline_parser.h>
#include <oxadmin/cmdline_token.h>
#include <oxadmin/cmdline_tokenizer.h>

#endif
