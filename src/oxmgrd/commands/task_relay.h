// Tasks for the other servers registered in the domain (authorization servers): sent to the
// server's registered address over the task relay of the decision protocol
// (docs/decision-protocol.md), with this server's own certificate, which the server relayed to
// knows as that of the management server it follows. The administrator's right to run the task
// was checked here.
#pragma once

#include "oxmgrd/commands/server_tasks.h"
#include "oxmgrd/domain/command_context.h"
#include "oxmgrd/store/records.h"

#include <string>

namespace oxmgrd {

// The task's answer; kServerUnreachable (with the reason in lines) when the server does not
// listen or cannot be reached within a few seconds.
TaskReply relayTask(const ServerIdentity& server, const ServerRecord& target, const std::string& text);

// A prepare step (dispatcher.h) for the server family: when the request's serverid names another
// registered server, relays text to it into out.
void relayToOther(Store& store, const RVObject& request, const ServerIdentity& server, const std::string& text,
                  Prepared& out);

}  // namespace oxmgrd
