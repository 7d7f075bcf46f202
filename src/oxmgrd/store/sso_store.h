// The store's single sign-on records: web resources and resource groups, the groups' members,
// and users' credentials with their sealed passwords (sso_cipher.h). Reached through
// Store::sso(): it runs in the caller's transaction on that store. Names compare without regard
// to ASCII case; listings come in name order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace oxmgrd {

// What a single sign-on record is; web resources and resource groups have a namespace each.
enum class SsoKind { WebResource, Group };

struct SsoResource {
    std::int64_t id = 0;
    SsoKind kind = SsoKind::WebResource;
    std::string name;
    std::string description;
};

struct SsoCredential {
    std::int64_t principalRef = 0;
    std::int64_t resourceRef = 0;
    SsoKind kind = SsoKind::WebResource;
    std::string resourceName;                 // as stored
    std::optional<std::string> resourceUser;  // nullopt: no back-end user id
    std::string sealedPassword;
};

class SsoStore {
public:
    virtual ~SsoStore() = default;

    // nullopt when the name is taken in that kind's namespace.
    virtual std::optional<std::int64_t> addResource(SsoKind kind, const std::string& name,
                                                    const std::string& description) = 0;
    virtual std::optional<SsoResource> findResource(SsoKind kind, const std::string& name) = 0;
    virtual std::vector<std::string> listResources(SsoKind kind) = 0;
    // With its group memberships (or members) and the credentials kept for it.
    virtual void deleteResource(std::int64_t id) = 0;

    // False when the resource already was (was not) a member.
    virtual bool addMember(std::int64_t groupRef, std::int64_t resourceRef) = 0;
    virtual bool removeMember(std::int64_t groupRef, std::int64_t resourceRef) = 0;
    virtual std::vector<std::string> membersOf(std::int64_t groupRef) = 0;

    // False when the user already has a credential for the resource.
    virtual bool addCredential(const SsoCredential& credential) = 0;
    // False when there was none.
    virtual bool replaceCredential(const SsoCredential& credential) = 0;
    virtual bool deleteCredential(std::int64_t principalRef, std::int64_t resourceRef) = 0;
    virtual std::optional<SsoCredential> findCredential(std::int64_t principalRef, std::int64_t resourceRef) = 0;
    // Web resources first, then groups, each in name order.
    virtual std::vector<SsoCredential> credentialsOf(std::int64_t principalRef) = 0;

protected:
    SsoStore() = default;
};

}  // namespace oxmgrd
