// The store's single sign-on records (schema version 5): web resources and resource groups, the
// groups' members, and users' credentials with their sealed passwords (sso_cipher.h). A view over
// a Store's connection: it runs in the caller's transaction. Names compare without regard to
// ASCII case; listings come in name order.
#pragma once

#include "oxmgrd/store.h"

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
    explicit SsoStore(Store& store) : db_(store.db()) {}

    // nullopt when the name is taken in that kind's namespace.
    std::optional<std::int64_t> addResource(SsoKind kind, const std::string& name, const std::string& description);
    std::optional<SsoResource> findResource(SsoKind kind, const std::string& name);
    std::vector<std::string> listResources(SsoKind kind);
    // With its group memberships (or members) and the credentials kept for it.
    void deleteResource(std::int64_t id);

    // False when the resource already was (was not) a member.
    bool addMember(std::int64_t groupRef, std::int64_t resourceRef);
    bool removeMember(std::int64_t groupRef, std::int64_t resourceRef);
    std::vector<std::string> membersOf(std::int64_t groupRef);

    // False when the user already has a credential for the resource.
    bool addCredential(const SsoCredential& credential);
    // False when there was none.
    bool replaceCredential(const SsoCredential& credential);
    bool deleteCredential(std::int64_t principalRef, std::int64_t resourceRef);
    std::optional<SsoCredential> findCredential(std::int64_t principalRef, std::int64_t resourceRef);
    // Web resources first, then groups, each in name order.
    std::vector<SsoCredential> credentialsOf(std::int64_t principalRef);

private:
    Database& db_;
};

}  // namespace oxmgrd
