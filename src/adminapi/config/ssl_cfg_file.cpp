// sslCfgFile: an application server's configuration file through the process's shared stanza
// file object, with the open mode deciding whether writes are allowed.
#include <oxadmin/config.h>

#include "runtime/svc/paths.h"
#include "runtime/svc/trace.h"
#include "runtime/zutil/properties_exceptions.h"
#include "runtime/zutil/stanza_registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <cstring>
#include <string>

namespace {

// Subsystem and detail level shared by every throw and catch trace below.
constexpr unsigned kTraceSub = 7;  // the configuration family
constexpr int kDetail = 9;

constexpr const char* kSsl = "ssl";
constexpr const char* kManager = "manager";
constexpr const char* kAuthnMechs = "authentication-mechanisms";

void traceThrow(const char* what) { RV_TRACE(bca_svc_handle, kTraceSub, kDetail, "%s Exception thrown. \n", what); }
void traceCaught() { RV_TRACE(bca_svc_handle, kTraceSub, kDetail, "%s Exception caught. \n", "ZException"); }

}  // namespace

CfgFileExc::CfgFileExc(const char* fileName) : fileName_(fileName) {}
CfgFileExc::CfgFileExc(const CfgFileExc& other) = default;
CfgFileExc& CfgFileExc::operator=(const CfgFileExc& other) = default;
CfgFileExc::~CfgFileExc() = default;

// A null name throws. CFG_CREATE first makes the file if it is missing and is then turned into
// CFG_READ_WRITE, so mode() never reports CFG_CREATE afterwards. If the shared properties object
// cannot be obtained, props_ stays null and CfgFileExc is thrown.
sslCfgFile::sslCfgFile(const char* fileName, sslCfgFileMode mode) : fileName_(fileName), mode_(mode) {
    if (!fileName) {
        traceThrow("ZInvalidParameterException");
        throw ZInvalidParameterException_6_0("sslCfgFile: no file name");
    }
    if (mode_ == CFG_CREATE) {
        // A missing file is made holding one comment line; an existing one is never touched.
        int fd = ::open(fileName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const bool ok = ::write(fd, "#\n", 2) == 2;
            ::close(fd);
            // A file whose marker line was not fully written is removed, so no empty file is left
            // behind.
            if (!ok) ::unlink(fileName);
        }
        mode_ = CFG_READ_WRITE;
    }
    try {
        props_ = RVStanzaFileProperties::getRegisteredPropertiesFor(fileName, 1);
    } catch (const ZException_6_0&) {
        traceCaught();
        props_ = nullptr;
        traceThrow("CfgFileExc");
        throw CfgFileExc(fileName);
    }
}

sslCfgFile::~sslCfgFile() = default;

// Writes only when the shared object holds changes. If storing fails, props_ becomes null, so
// every later call throws CfgFileInvalidState, and CfgFileExc is thrown.
void sslCfgFile::closeFile() {
    if (!props_ || !props_->isModified()) return;
    try {
        props_->store(fileName_.getChars());
    } catch (const ZException_6_0&) {
        props_ = nullptr;
        traceCaught();
        traceThrow("CfgFileExc");
        throw CfgFileExc(fileName_.getChars());
    }
}

// Drops unsaved edits by reloading the file; a reload failure is only traced and props_ keeps its
// unsaved state.
void sslCfgFile::discardChanges() {
    if (!props_ || !props_->isModified()) return;
    try {
        props_->load();
    } catch (const ZException_6_0&) {
        traceCaught();
    }
}

void sslCfgFile::requireOpen() const {
    if (props_) return;
    traceThrow("CfgFileInvalidState");
    throw CfgFileInvalidState(fileName_.getChars());
}

// Only CFG_READ_WRITE passes, which includes files opened with CFG_CREATE.
void sslCfgFile::requireWritable() const {
    if (props_ && mode_ == CFG_READ_WRITE) return;
    traceThrow("CfgFileInvalidState");
    throw CfgFileInvalidState(fileName_.getChars());
}

// The stanza argument is ignored; only the open state is checked.
void sslCfgFile::setStanza(const char*) { requireOpen(); }

int sslCfgFile::stanzaSize(const char* stanza) {
    requireOpen();
    return props_->stanzaSize(stanza);
}

void sslCfgFile::getArbitraryValue(const char* stanza, const char* key, ZUTF8String_6_0& out) {
    requireOpen();
    out = props_->getValue(stanza, key);
}

void sslCfgFile::setArbitraryValue(const char* stanza, const char* key, const char* value) {
    setArbitraryValue(stanza, key, value, 0);
}

void sslCfgFile::setArbitraryValue(const char* stanza, const char* key, const char* value, int protect) {
    requireWritable();
    props_->setValue(stanza, key, value, protect);
}

void sslCfgFile::deleteEntry(const char* stanza, const char* key) {
    requireWritable();
    props_->deleteEntry(stanza, key);
}

int sslCfgFile::exists(const char* stanza, const char* key) {
    requireOpen();
    return props_->exists(stanza, key) ? 1 : 0;
}

void sslCfgFile::setFIPSMode(const char* v) { setArbitraryValue(kSsl, "ssl-enable-fips", v); }
void sslCfgFile::getFIPSMode(ZUTF8String_6_0& out) { getArbitraryValue(kSsl, "ssl-enable-fips", out); }
void sslCfgFile::setSSLParm(const char* key, const char* v) { setArbitraryValue(kSsl, key, v); }
void sslCfgFile::setKeyAndStashFiles(const char* kdb, const char* sth) {
    setArbitraryValue(kSsl, "ssl-keyfile", kdb);
    setArbitraryValue(kSsl, "ssl-keyfile-stash", sth);
}
void sslCfgFile::getKdbFileName(ZUTF8String_6_0& out) { getArbitraryValue(kSsl, "ssl-keyfile", out); }
void sslCfgFile::setListeningPort(const char* v) { setArbitraryValue(kSsl, "ssl-listening-port", v); }
void sslCfgFile::setV3Timeout(const char* v) { setArbitraryValue(kSsl, "ssl-v3-timeout", v); }
void sslCfgFile::setCertExpTime(const char* v) { setArbitraryValue(kSsl, "ssl-cert-life", v); }
void sslCfgFile::setPwdExpTime(const char* v) { setArbitraryValue(kSsl, "ssl-pwd-life", v); }
void sslCfgFile::setMasterHost(const char* v) { setArbitraryValue(kManager, "master-host", v); }
void sslCfgFile::setMasterPort(const char* v) { setArbitraryValue(kManager, "master-port", v); }
// The value is ignored and nothing is written.
void sslCfgFile::setMasterDN(const char*) {}

void sslCfgFile::getCertExpTime(ZUTF8String_6_0& out) {
    getArbitraryValue(kSsl, "ssl-cert-life", out);
    // An empty or missing value reads as "0".
    if (!*out.getChars()) out = ZUTF8String_6_0("0");
}

void sslCfgFile::getPwdExpTime(ZUTF8String_6_0& out) {
    getArbitraryValue(kSsl, "ssl-pwd-life", out);
    if (!*out.getChars()) out = ZUTF8String_6_0("0");
}

void sslCfgFile::setAuthMechanism(const char*, unsigned int registryType, int) {
    const std::string suffix = std::string(" & -cfgfile [") + fileName_.getChars() + "]";
    rmvAuthMechanisms();
    auto set = [&](const char* key, const char* lib) {
        setArbitraryValue(kAuthnMechs, key, (rv_get_path(lib) + suffix).c_str());
    };
    switch (static_cast<int>(registryType)) {
        case LDAP_REGISTRY:
            set("passwd-ldap", "/opt/Ravelin/lib/libldapauthn.so");
            set("cert-ldap", "/opt/Ravelin/lib/libcertauthn.so");
            break;
        case ACTIVE_DIRECTORY_REGISTRY:
        case KEYSTONE_REGISTRY:
        case ACTIVE_DIRECTORY_LDAP_REGISTRY:
            set("passwd-uraf", "/opt/Ravelin/lib/liburafauthn.so");
            set("cert-uraf", "/opt/Ravelin/lib/liburafcertauthn.so");
            break;
        default: break;
    }
}

void sslCfgFile::rmvAuthMechanisms() {
    for (const char* key : {"passwd-ldap", "cert-ldap", "passwd-dce", "passwd-uraf", "cert-uraf"})
        deleteEntry(kAuthnMechs, key);
}

// This installation has no registry framework of its own: the LDAP client file decides.
int sslCfgFile::getUserRegistry(const char*, int& registryType) {
    // The path argument is ignored. A missing ldap.conf returns 0 with UNKNOWN_REGISTRY; [ldap]
    // enabled equal to yes, true, on or 1, in any case, gives LDAP_REGISTRY; a load failure
    // returns 1.
    registryType = UNKNOWN_REGISTRY;
    try {
        RVStanzaFileProperties ldap;
        const std::string path = rv_get_path("/opt/Ravelin/etc/ldap.conf");
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return 0;  // no LDAP client: no registry identified
        ldap.load(path.c_str());
        const ZUTF8String_6_0 enabled = ldap.getValue("ldap", "enabled");
        for (const char* yes : {"yes", "true", "on", "1"})
            if (strcasecmp(enabled.getChars(), yes) == 0) registryType = LDAP_REGISTRY;
    } catch (const ZException_6_0&) {
        traceCaught();
        return 1;
    }
    return 0;
}
