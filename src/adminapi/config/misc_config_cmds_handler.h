// miscConfigCmdsHandlerPI: the plug-in of the local command protocol that carries out the local
// configuration commands (13803-13813) on the configuration file each one names:
//
//   cfgChgListeningPort   [ssl] ssl-listening-port (0..65535; 0 only while listening is off)
//   cfgChgListeningMode   [aznapi-configuration] listen-flags enable/disable (on needs a port)
//   cfgChgKeyfilePwd      a new random password for the key database [ssl] ssl-keyfile (its
//                         stash rewritten with it) and [ssl] ssl-pwd-life (days, 0: 730)
//   cfgChgSslTimeoutVal   [ssl] ssl-v3-timeout (1..86400 seconds)
//   cfgSetApplDefinedCert the certificate file trusted as APPL_LDAP_CERT in that key database
//   cfg*AuthznReplica     [manager] replica entries (cfgReplica)
//   cfgGetValue / cfgSetValue / cfgRemoveValue   any stanza and key (adminapi/config/stanza_edits.h)
//
// Files must exist; a changed file is written back atomically. Failures come back as the reply's
// messages.
#pragma once

#include "adminapi/config/cmd_handler_pi.h"

class miscConfigCmdsHandlerPI : public OXMgmtCmdHandlerPI {
public:
    void initialise(unsigned long& status) override { status = 0; }
    void close(unsigned long& status) override { status = 0; }
    int accepts(const NamesCmd& cmd) override;
    void handle(const long& id, NamesCmd* cmd, OXCmdResponse*& reply, unsigned long& status) override;
};
