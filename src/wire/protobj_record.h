// The protected-object record as the server returns it: every attribute under a scope named by
// the object as the library sent it. The same reply carries the records of the attached ACL, POP
// and rule, each under its own scope (the attached name). Besides these the record holds
// extattrnames and the effective extended attributes themselves.
#pragma once

namespace oxobj {

inline constexpr const char* kId = "pobjid";
inline constexpr const char* kDescription = "pobjdesc";
inline constexpr const char* kType = "pobjtype";                   // integer, passed through
inline constexpr const char* kPolicyAttachable = "pobjpolattach";  // boolean
inline constexpr const char* kAttachedAcl = "pobjattacl";          // empty when none
inline constexpr const char* kAttachedPop = "pobjattpop";
inline constexpr const char* kAttachedRule = "pobjattrule";
inline constexpr const char* kEffectiveAcl = "pobjeffacl";
inline constexpr const char* kEffectivePop = "pobjeffpop";
inline constexpr const char* kEffectiveRule = "pobjeffrule";
// The object the effective extended attributes come from; empty when they are the object's own.
inline constexpr const char* kExtAttrSource = "effect-extattr-pobj-loc";

}  // namespace oxobj
