// Configuring application servers: the server's stanza configuration file (sslCfgFile) and the
// set of its key files (kdbFileSet). The C functions that use them (oxadmin_cfg_*) are in
// oxadmin.h.
#ifndef OXADMIN_CONFIG_H
#define OXADMIN_CONFIG_H

#include <oxadmin/export.h>
#include <oxadmin/zutil.h>

#include <cstdint>

class RVStanzaFileProperties;

// A configuration file error; holds the name of the file concerned.
class OXADMIN_EXPORT CfgFileExc {
public:
    explicit CfgFileExc(const char* fileName);
    CfgFileExc(const CfgFileExc& other);
    CfgFileExc& operator=(const CfgFileExc& other);
    virtual ~CfgFileExc();
    const char* fileName() const { return fileName_.getChars(); }

private:
    ZUTF8String_6_0 fileName_;
};

// An operation that needs an open (or writable) file.
class OXADMIN_EXPORT CfgFileInvalidState : public CfgFileExc {
public:
    using CfgFileExc::CfgFileExc;
};

enum sslCfgFileMode : std::int32_t { CFG_READ_ONLY = 1, CFG_READ_WRITE = 2, CFG_CREATE = 3 };

// User registries, as getUserRegistry reports them.
enum : std::int32_t {
    UNKNOWN_REGISTRY = -1,
    LDAP_REGISTRY = 1,
    DCE_REGISTRY = 2,
    ACTIVE_DIRECTORY_REGISTRY = 3,
    KEYSTONE_REGISTRY = 4,
    ACTIVE_DIRECTORY_LDAP_REGISTRY = 5,
    URAF_LDAP_REGISTRY = 6,
    OTHER_REGISTRY = 7
};

// One application server's stanza configuration file. Values are read and written through the
// process's shared object for the file; nothing is written back until closeFile().
class OXADMIN_EXPORT sslCfgFile {
public:
    // CFG_CREATE makes a missing file (holding "#\n") and then behaves as CFG_READ_WRITE; any
    // mode but CFG_READ_WRITE and CFG_CREATE reads only. Throws CfgFileExc when the file cannot
    // be loaded, ZInvalidParameterException_6_0 for a NULL name.
    sslCfgFile(const char* fileName, sslCfgFileMode mode);
    ~sslCfgFile();
    sslCfgFile(const sslCfgFile&) = delete;
    sslCfgFile& operator=(const sslCfgFile&) = delete;

    // Writes the file back when a value changed; throws CfgFileExc when it cannot.
    void closeFile();
    // Forgets changes not yet written (the file is read again), so that a failed configuration
    // leaves nothing pending in the process's object for the file.
    void discardChanges();
    sslCfgFileMode mode() const { return mode_; }
    const char* fileName() const { return fileName_.getChars(); }

    // Reads need an open file, writes a writable one; otherwise CfgFileInvalidState.
    void setStanza(const char* stanza);
    int stanzaSize(const char* stanza);
    void getArbitraryValue(const char* stanza, const char* key, ZUTF8String_6_0& out);
    void setArbitraryValue(const char* stanza, const char* key, const char* value);
    // protect 1 keeps the value encrypted in the file (passwords).
    void setArbitraryValue(const char* stanza, const char* key, const char* value, int protect);
    void deleteEntry(const char* stanza, const char* key);
    int exists(const char* stanza, const char* key);

    void setFIPSMode(const char* value);
    void getFIPSMode(ZUTF8String_6_0& out);
    void setSSLParm(const char* key, const char* value);
    void setKeyAndStashFiles(const char* kdb, const char* sth);
    void getKdbFileName(ZUTF8String_6_0& out);
    void setListeningPort(const char* value);
    void setV3Timeout(const char* value);
    void setCertExpTime(const char* value);
    void getCertExpTime(ZUTF8String_6_0& out);  // "0" when unset
    void setPwdExpTime(const char* value);
    void getPwdExpTime(ZUTF8String_6_0& out);  // "0" when unset
    void setMasterHost(const char* value);
    void setMasterPort(const char* value);
    void setMasterDN(const char* value);  // has no effect

    // The authentication mechanisms of the registry type (LDAP, or the Active Directory and
    // Keystone registries), replacing any; other types get none.
    void setAuthMechanism(const char* installPath, unsigned int registryType, int flag);
    void rmvAuthMechanisms();

    // The local installation's user registry into registryType; 0, or 1 when the LDAP client
    // file cannot be read.
    static int getUserRegistry(const char* installPath, int& registryType);

private:
    void requireOpen() const;
    void requireWritable() const;
    // The replica list is a multi-valued key, edited value by value.
    friend OXADMIN_EXPORT int cfgReplica(int op, sslCfgFile& cfg, const char* host, int port, int rank);
    friend OXADMIN_EXPORT int deleteAllReplicaEntries(sslCfgFile& cfg);

    RVStanzaFileProperties* props_ = nullptr;  // the registry's; never deleted here
    ZUTF8String_6_0 fileName_;
    sslCfgFileMode mode_;
};

// The authorization server replicas of a configuration file: the multi-valued key "replica" of
// stanza "manager", one "host:port:rank:" entry per replica (a fourth field, which this library
// never writes, is kept when an entry changes).
enum : std::int32_t { REPLICA_ADD = 4, REPLICA_CHANGE = 5 };
inline constexpr std::int32_t REPLICA_DEFAULT_PORT = 7136;
inline constexpr std::int32_t REPLICA_DEFAULT_RANK = 10;

// REPLICA_ADD appends host (port 0: 7136, rank 0: 10) unless it is listed (0x15E3A039);
// REPLICA_CHANGE changes the port and rank of a listed host (0x15E3A03A when it is not) in its
// place, a 0 leaving that field as it is; any other op removes host when listed. 0 on success.
// Hosts compare exactly. The file is changed in memory only: the caller calls closeFile().
// Throws ZInvalidParameterException_6_0 when cfg is not open, CfgFileInvalidState when it is
// read-only.
OXADMIN_EXPORT int cfgReplica(int op, sslCfgFile& cfg, const char* host, int port, int rank);
// Removes every replica entry; 0.
OXADMIN_EXPORT int deleteAllReplicaEntries(sslCfgFile& cfg);
// 1 when the entry's first field (up to its first ":") is host, else 0.
OXADMIN_EXPORT int entryMatch(const char* entry, const char* host);
// The entry with port and rank put into fields 2 and 3 (a 0 leaves its field), as a new text the
// caller frees with free(); NULL when that changes nothing.
OXADMIN_EXPORT char* changeReplicaParms(ZLCString_6_0 fields[4], int port, int rank);

// Why a key file set refused: a catalogue message code and its text with the name inserted.
class OXADMIN_EXPORT kdbFileSetError {
public:
    kdbFileSetError(std::uint32_t code, const char* name);
    kdbFileSetError(const kdbFileSetError& other);
    kdbFileSetError& operator=(const kdbFileSetError& other);
    ~kdbFileSetError();

    char* msg = nullptr;
    std::uint32_t code = 0;
};

// The files of a server's SSL identity: key database (.kdb), stash (.sth), request database
// (.rdb), revocation list (.crl) and an optional extra certificate file, with their directory.
class OXADMIN_EXPORT kdbFileSet {
public:
    kdbFileSet();
    explicit kdbFileSet(const char* kdbFile);
    // prefix + base + ".kdb" and so on; prefix may be NULL; certFile (prefix + it) may be NULL.
    kdbFileSet(const char* prefix, const char* base, const char* certFile);
    // The key database the configuration names ("ssl"/"ssl-keyfile"), which must exist with its
    // stash; with checkWrite both must be writable. Throws kdbFileSetError.
    kdbFileSet(sslCfgFile& cfg, int checkWrite);
    ~kdbFileSet();
    kdbFileSet(const kdbFileSet&) = delete;
    kdbFileSet& operator=(const kdbFileSet&) = delete;

    int canWrite();                  // the directory and every file; 1 or throws
    int canWrite(const char* file);  // 1 or throws
    int deleteFile(const char* file);
    int cleanFiles();  // deletes every file only if all can be deleted; 0 or throws
    int chmodAll();    // key database, stash and certificate 0600; request database and CRL removed

    char* dir = nullptr;
    char* kdbf = nullptr;
    char* sthf = nullptr;
    char* rdbf = nullptr;
    char* crlf = nullptr;
    char* certf = nullptr;
};

#endif
