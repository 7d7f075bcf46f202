// OXMgmtCmdHandlerPI: what an in-process command handler plug-in offers the local command
// handler (adminapi/config/local_command_protocol.h), in the order the handler calls it.
#pragma once

#include <oxadmin/zutil.h>

class NamesCmd;
class OXCmdResponse;

class OXMgmtCmdHandlerPI : public ZObject_6_0 {
public:
    // status 0 on success, non-zero when the plug-in cannot work.
    virtual void initialise(unsigned long& status) = 0;
    virtual void close(unsigned long& status) = 0;
    // Non-zero when this plug-in carries out cmd.
    virtual int accepts(const NamesCmd& cmd) = 0;
    // Either a reply (the caller owns and deletes it) or a non-zero status, or both. id is the
    // caller's (0 for the local protocol).
    virtual void handle(const long& id, NamesCmd* cmd, OXCmdResponse*& reply, unsigned long& status) = 0;

    // A plug-in is owned by one handler and never copied.
    ZObject_6_0* clone() const override { return nullptr; }
};
