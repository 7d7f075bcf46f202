// Access decisions: which ACL entry speaks for a caller, inheritance and traverse, permission
// strings, the POP's window and network levels, warning mode, rules; the command's wire form and
// audit records, and an administrator's decisions for another user (objectAccessAs); and the
// policy snapshot following every write, from any connection.
#include "authz_fixture.h"

#include "oxmgrd/domain/policy_cache.h"
#include "oxmgrd/domain/server_log.h"
#include "policy/decision_engine.h"
#include "policy/permission_string.h"
#include "policy/policy_snapshot.h"
#include "runtime/azn/attrlist.h"
#include "wire/access_batch.h"

#include <fstream>
#include <functional>
#include <sstream>
#include <tuple>

using namespace oxmgrd;
using namespace oxstatus;
using namespace oxpolicy;

namespace {

// A fixed decision time, so that every check of a time-of-day window gives the same result on each
// run.
constexpr std::time_t kWednesdayNoon = 1735734600;  // 2025-01-01 12:30 UTC, a Wednesday
// One bit per weekday, indexed by the day's number. The rule test's env.weekday == 3 matches this
// same moment, and 0x7F further down covers all seven days.
constexpr std::uint32_t kWednesday = 1u << 3;

using Entries = std::vector<std::tuple<std::uint32_t, std::int64_t, std::string>>;

// An explanation as "name=value; " pairs.
std::string describe(const AznAttrList& info) {
    // Each value becomes its own pair, so an entry with two values shows its name twice. Bob's
    // "acl-entry=group staff; acl-entry=group alice; " is one such case. ULong values print in
    // decimal and every other value prints its bytes. An empty list gives "".
    std::string out;
    for (const AznAttrEntry& e : info.entries())
        for (const AznAttrValue& v : e.values)
            out += e.name + "=" + (v.type == AznValueType::ULong ? std::to_string(v.ulong) : v.bytes) + "; ";
    return out;
}

// Every test here builds on the same membership. Alice and bob are both in staff, and bob is also
// in the group named alice, so he matches two group entries at once.
class DecisionEngineTest : public oxmgrd_test::AuthzFixture {
protected:
    void SetUp() override {
        AuthzFixture::SetUp();
        // The fixture's memberships and the /App/dir object are committed together, so the first
        // snapshot any test loads already contains them.
        Transaction tx(*store, true);
        store->addMember(staff, alice.id);
        store->addMember(staff, bob.id);
        store->addMember(*store->findGroup("alice"), bob.id);  // the group named like the user
        // The new object's id is kept in appDir. Rules and ACLs are later attached to it by id,
        // and it also serves as a parent by id.
        appDir = *store->addObject({"/App/dir", store->findObject("/App")->id, false, 0, "", true});
        tx.commit();
    }

    // An ACL with entries (type, subject, permissions), attached to object when one is named.
    std::int64_t acl(const std::string& name, const Entries& entries, const std::string& object = "") {
        // Each entry's permission string is parsed into segments. Every letter is then looked up
        // as an action in its segment's group and added to the entry's grants. As a precondition,
        // every group and letter named must already exist in the store.
        Transaction tx(*store, true);
        const std::int64_t id = *store->addAcl(name);
        std::vector<AclEntry> out;
        for (const auto& [type, subject, permissions] : entries) {
            AclEntry e{type, subject, "", permissions, {}};
            // "T[Printing]p" yields two segments: T from the letters before any bracket, and p
            // from the Printing group.
            const std::vector<PermissionSegment> segments = *parsePermissions(permissions, nullptr);
            for (const PermissionSegment& s : segments)
                for (char letter : s.letters)
                    e.grants.push_back(*store->findAction(*store->findActionGroup(s.group), std::string(1, letter)));
            out.push_back(e);
        }
        // The entry list replaces whatever the ACL held, so each call defines the ACL in full.
        store->replaceAcl(id, "", out);
        // With no object named, the ACL is stored but governs nothing.
        if (!object.empty()) store->attachPolicy(store->findObject(object)->id, PolicyKind::Acl, id);
        tx.commit();
        return id;
    }

    // Returns the POP as stored after it is attached, so a test can change its fields locally and
    // hand it to write().
    Pop pop(const std::string& name, const std::string& object) {
        Transaction tx(*store, true);
        store->addPop(name);
        store->attachPolicy(store->findObject(object)->id, PolicyKind::Pop, store->findPop(name)->id);
        tx.commit();
        return *store->findPop(name);
    }
    // The whole POP is stored each time. Fields set before an earlier write stay in effect, which
    // is why the networks set in the window test still apply when warning mode is switched on.
    void write(const Pop& p) {
        Transaction tx(*store, true);
        store->replacePop(p);
        tx.commit();
    }

    // The decision for subject now, from a snapshot of what is stored.
    Decision decide(const Subject& subject, const std::string& object, const std::string& permission,
                    const AznAttrList* context = nullptr, std::time_t now = kWednesdayNoon) {
        // A fresh snapshot is loaded for every decision, so each write a test committed beforehand
        // is visible. The engine stays in a member so that explain() can read it afterwards.
        Transaction tx(*store, false);
        snapshot = std::make_shared<const PolicySnapshot>(store->loadPolicy());
        engine = std::make_unique<DecisionEngine>(*snapshot, subject, now);
        return engine->decide(object, permission, context);
    }
    // Uses the engine of the most recent decide() call, so it must follow the decide() that
    // produced d.
    std::string explain(const Decision& d) {
        AznAttrList info;
        explainDecision(*engine, d, info);
        return describe(info);
    }

    // A password-level subject. The default loopback address falls inside none of the networks
    // configured in these tests, so any POP treats it as an other network.
    Subject as(const Principal& p, const std::string& address = "127.0.0.1") {
        return {p.id, kPasswordAuthLevel, address};
    }

    // Set by SetUp, which runs before every test.
    std::int64_t appDir = 0;
    // Keeps alive the snapshot that engine was built over, for as long as explain() may still use
    // the engine.
    std::shared_ptr<const PolicySnapshot> snapshot;
    std::unique_ptr<DecisionEngine> engine;
};

// Bob has no entry of his own, so both of his groups' entries apply, and together they grant T, r
// and x. Alice's own entry stops the search, so staff's r never reaches her. Admin has no entry at
// all and falls to any-other.
TEST_F(DecisionEngineTest, TheUsersOwnEntryElseTheirGroupsElseAnyOther) {
    acl("app",
        {{kEntryUser, alice.id, "T"},
         {kEntryGroup, staff, "Tr"},
         {kEntryGroup, *store->findGroup("alice"), "Tx"},
         {kEntryAnyOther, 0, "Tl"},
         {kEntryUnauthenticated, 0, "b"}},
        "/App");
    // Id 0 at level 0 is the unauthenticated caller.
    const Subject unauthenticated{0, 0, "127.0.0.1"};
    Principal gone;
    gone.id = 9999;  // no such user: no more than unauthenticated
    // Each case pairs a caller and a permission with the expected outcome and the tail of the
    // explanation, which lists the ACL, then the entries used, then any missing letters.
    struct Case {
        Subject who;
        const char* permission;
        bool permitted;
        const char* explanation;
    } cases[] = {
        {as(alice), "T", true, "acl=app; acl-entry=user alice; "},
        {as(alice), "r", false, "acl=app; acl-entry=user alice; missing=r; "},  // her own entry, not staff's
        {as(bob), "rxT", true, "acl=app; acl-entry=group staff; acl-entry=group alice; "},
        {as(plain), "Tl", true, "acl=app; acl-entry=any-other; "},
        {as(plain), "r", false, "acl=app; acl-entry=any-other; missing=r; "},
        {as(admin), "l", true, "acl=app; acl-entry=any-other; "},
        {unauthenticated, "b", true, "acl=app; acl-entry=unauthenticated; "},
        {unauthenticated, "T", false, "acl=app; acl-entry=unauthenticated; missing=T; "},
        {as(gone), "b", true, "acl=app; acl-entry=unauthenticated; "},
    };
    for (const Case& c : cases) {
        // The object does not need to exist: /App's ACL is the nearest one above it.
        const Decision d = decide(c.who, "/App/dir/file", c.permission);
        // A denial is still a decided request, so the status stays zero. Only requests that cannot
        // be decided carry a status.
        EXPECT_EQ(d.status, 0u);
        EXPECT_EQ(d.permitted, c.permitted) << c.explanation;
        // Permitted explanations begin with the decision alone. Denials add the stage that
        // refused.
        const std::string outcome = c.permitted ? "decision=permitted; " : "decision=denied; denied-by=acl; ";
        EXPECT_EQ(explain(d), outcome + c.explanation);
    }
}

TEST_F(DecisionEngineTest, TheNearestAclAppliesAndEveryAclAboveItMustGrantTraverse) {
    // Before any ACL is attached, nothing governs the object and it is refused with NoAcl.
    EXPECT_EQ(decide(as(bob), "/Elsewhere", "T").deniedBy, DeniedBy::NoAcl);

    acl("root", {{kEntryAnyOther, 0, "Tr"}}, "/");
    // The app ACL's empty any-other entry grants no letters, so it also withholds traverse from
    // everyone except alice.
    acl("app", {{kEntryUser, alice.id, "Tr"}, {kEntryAnyOther, 0, ""}}, "/App");
    acl("dir", {{kEntryAnyOther, 0, "r"}}, "/App/dir");
    struct Case {
        const Principal& who;
        const char* object;
        bool permitted;
        DeniedBy why;
    } cases[] = {
        {bob, "/Elsewhere/x", true, DeniedBy::Nothing},  // need not exist: the root's ACL
        {bob, "/App/nothing/here", false, DeniedBy::Acl},
        {alice, "/App/nothing/here", true, DeniedBy::Nothing},
        {alice, "/App/dir/x", true, DeniedBy::Nothing},  // app and root grant her traverse
        {bob, "/App/dir/x", false, DeniedBy::Traverse},   // app grants him nothing
        {bob, "/App/dir", false, DeniedBy::Traverse},
    };
    // Bob at /App/dir/x is granted r by dir, but app above it lacks T for him. That traverse
    // failure wins over the grant, even when the object asked for is /App/dir itself.
    for (const Case& c : cases) {
        const Decision d = decide(as(c.who), c.object, "r");
        EXPECT_EQ(d.permitted, c.permitted) << c.object << " " << c.who.loginId;
        EXPECT_EQ(d.deniedBy, c.why) << c.object << " " << c.who.loginId;
    }
    // Traverse denials name the ancestor ACL that withheld T, here app, after the nearest ACL and
    // the entry that was used.
    const Decision traverse = decide(as(bob), "/App/dir/x", "r");
    EXPECT_EQ(explain(traverse),
              "decision=denied; denied-by=traverse; acl=dir; acl-entry=any-other; traverse-acl=app; ");
    // Nothing asked for: what the object demands besides the ACL still holds.
    EXPECT_TRUE(decide(as(bob), "/App/x", "").permitted);
    // With no letters asked for, traverse still decides. /App/x needs only root's T, while
    // /App/dir/x also needs app's T, which bob lacks.
    EXPECT_FALSE(decide(as(bob), "/App/dir/x", "").permitted);
}

TEST_F(DecisionEngineTest, RequestsThatCannotBeDecidedAreDeniedWithAStatus) {
    // A root ACL that permits reads, so every case below can only fail on its input and never on
    // the ACL.
    acl("root", {{kEntryAnyOther, 0, "Tr"}}, "/");
    struct Case {
        const char* object;
        const char* permission;
        std::uint32_t status;
    } cases[] = {
        {"", "r", kInvalidArgument},         {"App", "r", kNameInvalid},
        {"/App//x", "r", kNameInvalid},      {"/App/", "r", kNameInvalid},
        {"/App", "q", kPermissionInvalid},   {"/App", "r[", kPermissionInvalid},
        {"/App", "[nogroup]a", kPermissionInvalid},
    };
    // Names must start with "/" and have no empty or trailing component. Permissions must name
    // known letters, close every bracket and name existing groups.
    for (const Case& c : cases) {
        const Decision d = decide(as(bob), c.object, c.permission);
        EXPECT_EQ(d.status, c.status) << c.object << " " << c.permission;
        EXPECT_FALSE(d.permitted);
        // A comparison at position 0 checks the prefix only, since the error text after "error="
        // varies.
        EXPECT_EQ(explain(d).rfind("decision=denied; denied-by=error; error=", 0), 0u) << explain(d);
    }

    // Actions of other groups, named as the ACL named them or in another case.
    {
        Transaction tx(*store, true);
        const std::int64_t printing = *store->addActionGroup("Printing");
        store->addAction(printing, {0, "p", "print", ""});
        tx.commit();
    }
    // Attached to /App, so bob's traverse needs only root's T, which any-other holds.
    acl("printers", {{kEntryAnyOther, 0, "T[Printing]p"}}, "/App");
    // The group is written "Printing" in the ACL and "printing" in the request, and it still
    // matches.
    EXPECT_TRUE(decide(as(bob), "/App/lp0", "[printing]p").permitted);
    // p is granted but r is not, and the missing letter is reported without its group.
    const Decision d = decide(as(bob), "/App/lp0", "r[printing]p");
    EXPECT_EQ(d.missing, "r");
}

TEST_F(DecisionEngineTest, ThePopsWindowAndTheLevelItRequiresFromTheCallersNetwork) {
    // B lets alice bypass the window. The unauthenticated entry's T keeps traverse open for the
    // ACL on /App/dir added below.
    acl("app", {{kEntryAnyOther, 0, "Tr"}, {kEntryUser, alice.id, "TrB"}, {kEntryUnauthenticated, 0, "T"}}, "/App");
    Pop p = pop("office", "/App");
    p.timeReference = 1;  // UTC
    p.dayAccess = kWednesday;
    // Window bounds are seconds after midnight in the time reference, here 09:00 to 11:00 UTC on
    // Wednesdays. The decision time of 12:30 falls outside it.
    p.startAccess = 9 * 3600;
    p.endAccess = 11 * 3600;
    write(p);
    // Bob is inside the day but past the end, so he is refused with TimeOfDay.
    EXPECT_EQ(decide(as(bob), "/App/x", "r").deniedBy, DeniedBy::TimeOfDay);
    EXPECT_TRUE(decide(as(alice), "/App/x", "r").permitted);  // she may bypass the window
    p.endAccess = 12 * 3600 + 30 * 60;                       // to the minute, inclusive
    write(p);
    EXPECT_TRUE(decide(as(bob), "/App/x", "r").permitted);
    // All seven day bits except Wednesday's.
    p.dayAccess = 0x7F & ~kWednesday;
    p.startAccess = p.endAccess = 0;  // all day, every day but this one
    write(p);
    EXPECT_EQ(decide(as(bob), "/App/x", "r").deniedBy, DeniedBy::TimeOfDay);

    p.dayAccess = 0;  // no window at all
    p.networks = {{"10.0.0.0", "255.0.0.0", 2}, {"10.1.0.0", "255.255.0.0", 1}, {"192.0.2.0", "255.255.255.0", 1000},
                  {"2001:db8::", "ffff:ffff::", 3}};
    write(p);
    struct Case {
        Subject who;
        bool permitted;
        std::uint32_t required;
    } cases[] = {
        {as(bob, "10.1.2.3"), true, 0},            // the more specific network: level 1
        {as(bob, "10.2.0.1"), false, 2},           // 10/8 wants 2; a password bind is 1
        {as(bob, "::ffff:10.1.2.3"), true, 0},     // IPv4 carried in IPv6
        {as(bob, "192.0.2.9"), false, 1000},       // forbidden whatever the level
        {as(bob, "2001:db8::7"), false, 3},
        {as(bob, "203.0.113.1"), true, 0},         // any other network: level 0
        {as(bob, ""), true, 0},
        {{0, 0, "10.1.2.3"}, false, 1},            // unauthenticated: level 0
    };
    // Nearer than app, this ACL grants unauthenticated callers r, so their only remaining obstacle
    // is the level. The office POP on /App still applies below the nearer ACL.
    acl("app2", {{kEntryAnyOther, 0, "Tr"}, {kEntryUnauthenticated, 0, "Tr"}}, "/App/dir");
    for (const Case& c : cases) {
        const Decision d = decide(c.who, "/App/dir/x", "r");
        EXPECT_EQ(d.permitted, c.permitted) << c.who.address;
        // requiredLevel is reported only when the level refused the request. Every permitted case
        // shows 0.
        EXPECT_EQ(d.requiredLevel, c.required) << c.who.address;
    }
    // The explanation names the POP and the level it demanded, after the ACL that granted the
    // request.
    EXPECT_EQ(explain(decide(as(bob, "10.2.0.1"), "/App/dir/x", "r")),
              "decision=denied; denied-by=authentication-level; acl=app2; acl-entry=any-other; pop=office; "
              "required-level=2; ");

    // Warning mode permits and says what would have denied.
    p.warnMode = true;
    // The networks and the empty window from the earlier writes are still in force.
    write(p);
    const Decision warned = decide(as(bob, "10.2.0.1"), "/App/dir/x", "r");
    EXPECT_TRUE(warned.permitted);
    EXPECT_TRUE(warned.warning);
    // Even in warning mode, deniedBy records the stage that would have refused.
    EXPECT_EQ(warned.deniedBy, DeniedBy::AuthLevel);
    EXPECT_EQ(explain(warned).rfind("decision=warning; denied-by=authentication-level;", 0), 0u);
    // From loopback no network level applies, and app2's any-other entry lacks x. That ACL refusal
    // is also turned into a warning by the POP on /App.
    EXPECT_TRUE(decide(as(bob), "/App/dir/x", "x").warning);  // the ACL's refusal too
}

TEST_F(DecisionEngineTest, TheRuleSeesTheRequestAndItsContext) {
    // Bob holds x, so a denial of x under /App/dir can only come from the rule. R lets alice
    // bypass rules.
    acl("app", {{kEntryAnyOther, 0, "Trx"}, {kEntryUser, alice.id, "TrR"}}, "/App");
    {
        Transaction tx(*store, true);
        // Every clause must hold. bob1 satisfies the staff membership, the password level, the
        // weekday at kWednesdayNoon and the address, which leaves the amount and the permission to
        // vary.
        const std::int64_t rule = *store->addRule(
            {0, "limits", "",
             "context.amount <= 100 and \"staff\" in user.groups and user.authlevel >= 1 and object.name != "
             "\"/App/secret\" and request.permission == \"r\" and env.weekday == 3 and env.ip == \"10.1.2.3\"",
             "over the limit"});
        // Attached at /App/dir, so objects directly under /App are not governed by it.
        store->attachPolicy(appDir, PolicyKind::Rule, rule);
        tx.commit();
    }
    AznAttrList small, large;
    small.add("amount", AznAttrValue::number(50));
    // The amount is sent as the string "500" rather than a number, and the rule refuses it.
    large.add("amount", AznAttrValue::string("500"));
    const Subject bob1 = as(bob, "10.1.2.3");
    EXPECT_TRUE(decide(bob1, "/App/dir/a", "r", &small).permitted);
    EXPECT_FALSE(decide(bob1, "/App/dir/a", "r", &large).permitted);
    // An absent context attribute fails the rule instead of being skipped.
    EXPECT_FALSE(decide(bob1, "/App/dir/a", "r").permitted);      // no amount at all
    EXPECT_FALSE(decide(bob1, "/App/dir/a", "x", &small).permitted);  // another permission
    // Only env.ip differs from the permitted case.
    EXPECT_FALSE(decide(as(bob, "10.9.9.9"), "/App/dir/a", "r", &small).permitted);
    EXPECT_TRUE(decide(bob1, "/App/a", "r").permitted);  // no rule above /App/dir
    // A rule denial reports the rule's name and its stored reason.
    const Decision d = decide(bob1, "/App/dir/a", "r", &large);
    EXPECT_EQ(explain(d), "decision=denied; denied-by=rule; acl=app; acl-entry=any-other; rule=limits; "
                          "rule-reason=over the limit; ");
    // Her bypass covers the whole rule, since her loopback address and the large amount would each
    // fail it.
    EXPECT_TRUE(decide(as(alice), "/App/dir/a", "r", &large).permitted);  // she may bypass rules
}

// Through the dispatcher as a session would run it: results in request order, the caller's address
// and level, audit records in the server log.
TEST_F(DecisionEngineTest, TheCommandAnswersEveryRequestInOrderAndAudits) {
    acl("app", {{kEntryAnyOther, 0, "Tr"}}, "/App");
    // Attached at /App/dir only, so /App/a falls under no POP.
    Pop p = pop("audited", "/App/dir");
    p.auditLevel = 2 | 4;  // denied requests and errors
    p.networks = {{"10.0.0.0", "255.0.0.0", 2}};
    write(p);
    ServerLog log;
    ASSERT_TRUE(log.open(dir.file("server.log")));
    PolicyCache cache;
    // Audit records go to this log, and the cache supplies the command's policy snapshot.
    ServerIdentity identity{"T", "1.0", &log, &cache};

    // Covers one permitted request, a level denial, a bad name, an ACL denial, an empty permission
    // and an invalid letter, in that order.
    const std::vector<std::pair<std::string, std::string>> asked = {
        {"/App/a", "r"},      {"/App/dir/b", "r"}, {"bad", "r"},
        {"/App/dir/c", "x"},  {"/App/dir/d", ""},  {"/App/dir/e", "?"}};
    NamesCmd cmd(oxcmd::kObjectAccess);
    for (const auto& [object, permission] : asked) {
        RVObject r;
        r.addStringValue(oxattr::kObjResource, object.c_str());
        // An empty permission is sent by leaving the attribute out. That request is still decided,
        // and refused on level.
        if (!permission.empty()) r.addStringValue(oxattr::kObjAccessPerm, permission.c_str());
        cmd.payload().addObjectValue(oxattr::kAccessObject, r);
    }
    const Caller caller{"10.1.1.1", kPasswordAuthLevel};
    NamesResponse answer;
    // The command succeeds as a whole. Failures of individual requests appear only in their own
    // results.
    ASSERT_EQ(Dispatcher::standard().execute(*store, bob, identity, cmd, answer, caller), 0u);
    // There is exactly one result per request, taken by index in the order asked.
    ASSERT_EQ(answer.payload().length(oxattr::kAccessObject), asked.size());
    std::string outcomes;
    // Every result carries an explanation containing a decision, errors included.
    for (std::size_t i = 0; i < asked.size(); ++i) {
        RVObject result;
        answer.payload().objectValue(oxattr::kAccessObject, result, i);
        outcomes += std::to_string(result.integerValue(oxattr::kObjAuthzOutcome)) + ":" +
                    std::to_string(result.integerValue(oxattr::kObjStatus)) + " ";
        AznAttrList info;
        EXPECT_TRUE(result.attrListValue(oxattr::kObjPermInfo, info));
        EXPECT_TRUE(info.find("decision"));
    }
    // Each result reads outcome:status, where 1 means permitted and 0 means denied. Only name and
    // permission errors carry a non-zero status.
    EXPECT_EQ(outcomes,
              "1:0 0:0 0:" + std::to_string(kNameInvalid) + " 0:0 0:0 0:" + std::to_string(kPermissionInvalid) + " ");
    // Closing the log makes everything written so far readable from the file.
    log.close();
    std::stringstream lines;
    lines << std::ifstream(dir.file("server.log")).rdbuf();
    const std::string text = lines.str();
    EXPECT_NE(text.find("object=/App/dir/b permission=r outcome=denied denied-by=authentication-level"),
              std::string::npos) << text;
    EXPECT_NE(text.find("object=/App/dir/c permission=x outcome=denied denied-by=acl"), std::string::npos);
    EXPECT_NE(text.find("object=/App/dir/e permission=? outcome=denied denied-by=error status=0x15E40022"),
              std::string::npos);
    // The permitted request under no POP leaves no line in the log.
    EXPECT_EQ(text.find("/App/a"), std::string::npos);  // no POP there: nothing to audit
    // Audit lines name the calling principal and the peer address from the Caller.
    EXPECT_NE(text.find("access principal=bob peer=10.1.1.1 object="), std::string::npos) << text;

    NamesCmd empty(oxcmd::kObjectAccess);
    answer = NamesResponse();
    // A batch without a single request fails the whole command.
    EXPECT_EQ(Dispatcher::standard().execute(*store, bob, identity, empty, answer, caller), kInvalidArgument);
}

TEST_F(DecisionEngineTest, TheCommandRefusesMoreRequestsThanOneCallMayHold) {
    NamesCmd cmd(oxcmd::kObjectAccess);
    RVObject r;
    r.addStringValue(oxattr::kObjResource, "/App");
    auto& requests = cmd.payload();
    // The loop adds 100001 records, which the test expects to exceed what one call may carry. The
    // whole command is refused before any request is decided.
    for (int i = 0; i <= 100000; ++i) requests.addObjectValue(oxattr::kAccessObject, r);
    NamesResponse answer;
    EXPECT_EQ(Dispatcher::standard().execute(*store, bob, server, cmd, answer), kAccessBatchTooLarge);
}

// The encoded form of the command (what oxmgrd's sessions run for a plain batch) answers byte for
// byte as the record form does: every kind of decision, errors, repeated decisions sharing an
// explanation, an application context. Other shapes are left to the record form.
TEST_F(DecisionEngineTest, TheEncodedCommandAnswersByteForByteAsTheRecordForm) {
    // Alice holds x and bob does not, so the two runs below produce different replies from the
    // same bytes.
    acl("app", {{kEntryAnyOther, 0, "Tr"}, {kEntryUser, alice.id, "Trx"}}, "/App");
    Pop p = pop("net", "/App/dir");
    p.networks = {{"10.0.0.0", "255.0.0.0", 2}};
    write(p);
    AznAttrList context;
    context.add("ticket", AznAttrValue::string("42"));
    const std::vector<oxaccess::Request> requests = {
        {"/App/a", "r"},   {"/App/a", "x"},     {"/App/b", "x"},     {"/App/dir/c", "r"}, {"bad", "r"},
        {"/App/d", "?"},   {"/App/e", ""},      {"", "r"},           {"/App/f", "r", &context}};
    std::vector<std::uint8_t> encoded;
    // Without a user, the encoded batch is a plain objectAccess for the sender.
    ASSERT_EQ(oxaccess::encodeRequest(std::nullopt, requests, "C", encoded), 0u);

    for (const Principal* who : {&alice, &bob}) {
        const Caller caller{"10.1.1.1", kPasswordAuthLevel};
        NamesCmd cmd;
        std::uint32_t status = 0;
        // The same bytes are decoded for each principal. The record form's reply, re-encoded, is
        // the expected answer.
        ASSERT_TRUE(cmd.decode(encoded, status));
        NamesResponse records;
        ASSERT_EQ(Dispatcher::standard().execute(*store, *who, server, cmd, records, caller), 0u);
        std::vector<std::uint8_t> expected, bytes;
        ASSERT_TRUE(records.encode(expected, status));

        // executeEncoded returns true only when it answered the batch itself. It writes its reply
        // into bytes and sets status.
        ASSERT_TRUE(Dispatcher::standard().executeEncoded(*store, *who, server, oxcmd::kObjectAccess, encoded, bytes,
                                                          status, caller));
        EXPECT_EQ(status, 0u);
        EXPECT_EQ(bytes, expected) << who->loginId;
    }

    // A request record with an attribute the batch shape does not carry: the record form answers.
    NamesCmd odd(oxcmd::kObjectAccess);
    RVObject r;
    r.addStringValue(oxattr::kObjResource, "/App/a");
    r.addStringValue("objextra", "x");
    odd.payload().addObjectValue(oxattr::kAccessObject, r);
    std::vector<std::uint8_t> oddBytes, oddReply;
    std::uint32_t status = 0;
    ASSERT_TRUE(odd.encode(oddBytes, status));
    // False means the encoded form declined the batch, and the empty reply leaves answering to the
    // record form.
    EXPECT_FALSE(Dispatcher::standard().executeEncoded(*store, bob, server, oxcmd::kObjectAccess, oddBytes, oddReply,
                                                       status));
    EXPECT_TRUE(oddReply.empty());
}

// objectAccessAs: an administrator asks for another user's decisions. Every command is sent in
// both forms a session may run, which must answer alike (a refusal the encoded form leaves to the
// record form).
class AccessAsCommand : public DecisionEngineTest {
protected:
    void SetUp() override {
        DecisionEngineTest::SetUp();
        // The log stays open across asks. logText() flushes it instead of closing it.
        ASSERT_TRUE(log.open(dir.file("server.log")));
    }

    // objectAccessAs for user as sender sends it from caller (objectAccess without a user): the
    // reply's first status; results holds each object's explanation.
    std::uint32_t ask(const Principal& sender, const oxaccess::ForUser& user,
                      const std::vector<oxaccess::Request>& requests) {
        // Starts empty for each ask, so a refused command leaves no results.
        results.clear();
        std::vector<std::uint8_t> bytes;
        // A user turns the batch into objectAccessAs. std::nullopt sends a plain objectAccess for
        // the sender.
        EXPECT_EQ(oxaccess::encodeRequest(user, requests, "C", bytes), 0u);
        NamesCmd cmd;
        std::uint32_t status = 0;
        EXPECT_TRUE(cmd.decode(bytes, status));
        NamesResponse answer;
        // The record form's status is what ask returns and what every test checks.
        const std::uint32_t first = Dispatcher::standard().execute(*store, sender, identity, cmd, answer, caller);
        std::vector<std::uint8_t> expected, encoded;
        EXPECT_TRUE(answer.encode(expected, status));
        // cmd.getCode() is the code decoded from the bytes, so both forms run the same command.
        if (Dispatcher::standard().executeEncoded(*store, sender, identity, cmd.getCode(), bytes, encoded, status,
                                                  caller)) {
            EXPECT_EQ(encoded, expected);
        } else {
            // When the encoded form declines, the record form must have refused the batch, since
            // every batch the record form decides is answered by the encoded form too.
            EXPECT_NE(first, 0u) << "the encoded form answers every batch the record form decides";
        }
        const OXMessage* m = answer.getMsg(0);
        // This is the text of the reply's first message, used for the user name in kUserUnknown.
        // It is empty when the reply has no message.
        detail = m ? m->getText().str() : std::string();
        // Absent explanations leave info empty, which describe turns into "".
        for (std::size_t i = 0; i < answer.payload().length(oxattr::kAccessObject); ++i) {
            RVObject result;
            answer.payload().objectValue(oxattr::kAccessObject, result, i);
            AznAttrList info;
            result.attrListValue(oxattr::kObjPermInfo, info);
            results.push_back(describe(info));
        }
        return first;
    }

    std::string logText() {
        // Flushing without closing lets later asks keep logging to the same file.
        log.flush();
        std::stringstream lines;
        lines << std::ifstream(dir.file("server.log")).rdbuf();
        return lines.str();
    }

    // The log is opened in SetUp, before any ask runs.
    ServerLog log;
    PolicyCache cache;
    ServerIdentity identity{"T", "1.0", &log, &cache};
    // The administrator's session: from a network the POPs below forbid.
    const Caller caller{"10.1.1.1", kPasswordAuthLevel};
    // One explanation string per request, in request order.
    std::vector<std::string> results;
    std::string detail;
};

TEST_F(AccessAsCommand, AnAdministratorGetsTheNamedUsersDecisionAsAPasswordLoginFromNowhere) {
    acl("app", {{kEntryUser, alice.id, "Tr"}, {kEntryAnyOther, 0, "T"}}, "/App");
    Pop p = pop("office", "/App");
    // With 1 added to the denied and error bits, the permitted decision checked below is audited
    // as well.
    p.auditLevel = 1 | 2 | 4;
    // The administrator's own session comes from inside this network, so his own decisions are
    // refused whatever he asks for.
    p.networks = {{"10.0.0.0", "255.0.0.0", 1000}};  // the administrator's network
    // Callers outside every listed network, including a user decided for with no address, need
    // level 1.
    p.anyOtherLevel = 1;                             // what a password login reaches
    write(p);

    // His own decision: his session's network is forbidden, and no entry grants him r.
    ASSERT_EQ(ask(admin, std::nullopt, {{"/App/x", "T"}, {"/App/x", "r"}}), 0u);
    // Even T, which the ACL grants him, is refused on level 1000. The r request is refused by the
    // ACL before the level is checked.
    EXPECT_EQ(results, (std::vector<std::string>{
                           "decision=denied; denied-by=authentication-level; acl=app; acl-entry=any-other; "
                           "pop=office; required-level=1000; ",
                           "decision=denied; denied-by=acl; acl=app; acl-entry=any-other; missing=r; "}));
    // Hers: her own entry, from no network: the any-other level, which her level 1 reaches.
    ASSERT_EQ(ask(admin, "alice", {{"/App/x", "T"}, {"/App/x", "r"}}), 0u);
    // Alice is decided at a password level from no address, so the 10/8 rule never touches her.
    EXPECT_EQ(results, (std::vector<std::string>{"decision=permitted; acl=app; acl-entry=user alice; ",
                                                 "decision=permitted; acl=app; acl-entry=user alice; "}));
    // Bob's decision comes from his own entries: any-other grants him only T.
    ASSERT_EQ(ask(admin, "bob", {{"/App/x", "r"}}), 0u);
    EXPECT_EQ(results, std::vector<std::string>{
                           "decision=denied; denied-by=acl; acl=app; acl-entry=any-other; missing=r; "});
    // Raises the level required from unlisted networks beyond what a password login reaches.
    p.anyOtherLevel = 2;
    write(p);
    ASSERT_EQ(ask(admin, "alice", {{"/App/x", "r"}}), 0u);
    EXPECT_EQ(results, std::vector<std::string>{"decision=denied; denied-by=authentication-level; acl=app; "
                                                "acl-entry=user alice; pop=office; required-level=2; "});

    // The audit lines name the user decided for and the administrator who asked.
    const std::string text = logText();
    // Decisions made for another user name that user as principal and the administrator as
    // asked-by.
    EXPECT_NE(text.find("access principal=alice asked-by=admin peer=10.1.1.1 object=/App/x permission=r "
                        "outcome=permitted"),
              std::string::npos)
        << text;
    // The administrator's own decisions carry no asked-by.
    EXPECT_NE(text.find("access principal=admin peer=10.1.1.1 object=/App/x permission=r outcome=denied"),
              std::string::npos)
        << text;
}

TEST_F(AccessAsCommand, OnlyAdministratorsAskAndOnlyForUsersOfTheDomain) {
    // The ACL permits every case, so only the sender and the named user decide the status.
    acl("app", {{kEntryAnyOther, 0, "Tr"}}, "/App");
    struct Case {
        const Principal& sender;
        std::string user;
        std::uint32_t status;
        std::string detail;
    } cases[] = {
        {bob, "alice", kNotAuthorized, ""},
        {plain, "plain", kNotAuthorized, ""},  // not even for oneself
        {deleg, "alice", kNotAuthorized, ""},
        {admin, "nobody", kUserUnknown, "nobody"},
        {admin, "", kUserUnknown, ""},
        {admin, "ALICE", 0, ""},  // user ids are matched as the directory matches them
    };
    // Every refusal fails the whole command, so it returns no per-object results.
    for (const Case& c : cases) {
        EXPECT_EQ(ask(c.sender, c.user, {{"/App/x", "r"}}), c.status) << c.sender.loginId << " for " << c.user;
        // An unknown user is named in the reply's first message, or left empty when the name
        // itself is empty.
        if (c.status == kUserUnknown) {
            EXPECT_EQ(detail, c.detail);
        }
        EXPECT_EQ(results.size(), c.status ? 0u : 1u);
    }
}

TEST_F(AccessAsCommand, TheRuleReadsTheApplicationContextSent) {
    // Bob holds r, so only the rule can refuse him. Alice's R lets her bypass rules.
    acl("app", {{kEntryAnyOther, 0, "Tr"}, {kEntryUser, alice.id, "TrR"}}, "/App");
    {
        Transaction tx(*store, true);
        // The condition reads the request's application context only.
        const std::int64_t rule =
            *store->addRule({0, "approved", "", "context.approver == \"ann\"", "needs an approver"});
        store->attachPolicy(store->findObject("/App")->id, PolicyKind::Rule, rule);
        tx.commit();
    }
    AznAttrList ann, eve;
    ann.add("approver", AznAttrValue::string("ann"));
    eve.add("approver", AznAttrValue::string("eve"));
    // Each request carries its own context, or none. Contexts are not shared across the batch.
    ASSERT_EQ(ask(admin, "bob", {{"/App/x", "r", &ann}, {"/App/x", "r"}, {"/App/x", "r", &eve}}), 0u);
    const std::string denied =
        "decision=denied; denied-by=rule; acl=app; acl-entry=any-other; rule=approved; rule-reason=needs an approver; ";
    // Without a context, or with another approver, the request is refused with the rule's stored
    // reason.
    EXPECT_EQ(results, (std::vector<std::string>{"decision=permitted; acl=app; acl-entry=any-other; ", denied, denied}));
    // Alice's entry lets her bypass rules, context or not.
    ASSERT_EQ(ask(admin, "alice", {{"/App/x", "r"}}), 0u);
    // Only the prefix is checked, since her explanation names her own entry.
    EXPECT_EQ(results.at(0).rfind("decision=permitted;", 0), 0u) << results.at(0);
}

// The snapshot's own name index against the tree it was built from: every object is found, and
// a name that is not an object finds its nearest ancestor (names sharing prefixes included).
TEST_F(DecisionEngineTest, EveryNameFindsItsNearestObject) {
    // These four objects already exist before the loop adds its own.
    std::vector<std::string> names{"/", "/App", "/App/dir", "/App/fixed"};
    {
        Transaction tx(*store, true);
        // 40 top-level objects with 50 children each, added to the four above, make 2044 names.
        // Children named 7 and 70 sit side by side, which tests prefixes that are only strings.
        for (int a = 0; a < 40; ++a) {
            const std::string top = "/t" + std::to_string(a);
            // A top-level object has no parent id.
            const std::int64_t ref = *store->addObject({top, std::nullopt, false, 0, "", true});
            names.push_back(top);
            for (int b = 0; b < 50; ++b) {
                names.push_back(top + "/" + std::to_string(b));
                store->addObject({names.back(), ref, false, 0, "", true});
            }
        }
        tx.commit();
    }
    Transaction tx(*store, false);
    // Built directly from the stored policy, without an engine or a cache.
    const PolicySnapshot snap(store->loadPolicy());
    // Every stored object is indexed exactly once.
    ASSERT_EQ(snap.objectCount(), names.size());
    for (const std::string& name : names) {
        // Every existing name finds itself rather than an ancestor.
        const std::int32_t found = snap.nearestObject(name);
        ASSERT_GE(found, 0) << name;
        EXPECT_EQ(snap.objectName(found), name);
    }
    // Matching goes by whole components. /t1/70 does not match /t1/7, /t100 matches neither /t1
    // nor /t10 and falls back to the root, and a trailing slash still finds /t3.
    for (const auto& [name, nearest] : std::vector<std::pair<std::string, std::string>>{
             {"/t1/7/x/y", "/t1/7"}, {"/t1/70", "/t1"}, {"/t100", "/"}, {"/t3/", "/t3"}, {"/App/dirx", "/App"}})
        EXPECT_EQ(snap.objectName(snap.nearestObject(name)), nearest) << name;
}

// Writes through another connection stand for another server process over the same store.
TEST_F(DecisionEngineTest, TheSnapshotFollowsEveryPolicyWriteFromAnyConnection) {
    // A second connection to the same database file stands in for another process.
    std::unique_ptr<Store> other = Store::open(dir.file("store.db"), Store::Mode::Existing);
    PolicyCache cache;
    // Reads through the first connection. The cache returns the same shared snapshot until a
    // policy write has been made.
    auto current = [&] {
        Transaction tx(*store, false);
        return cache.current(*store);
    };
    // Each change is committed in a transaction of its own on the other connection.
    auto viaOther = [&](auto change) {
        Transaction tx(*other, true);
        change(*other);
        tx.commit();
    };
    std::shared_ptr<const PolicySnapshot> first = current();
    // With nothing written, the very same pointer comes back rather than an equal copy.
    EXPECT_EQ(current(), first);

    // What no decision reads leaves the snapshot alone.
    viaOther([&](Store& s) {
        // Changing an object's description, a login-failure record and a principal's description
        // are writes that no decision reads.
        ProtectedObject o = *s.findObject("/App");
        o.description = "changed";
        s.updateObject(o);
        s.recordLoginFailure(bob.id, false, 1);
        s.setDescription(bob.id, "x");
    });
    EXPECT_EQ(current(), first);

    // Each write touches something a decision reads: attachments, ACL entries, membership, the
    // object tree, rule text or principals.
    const std::vector<std::pair<const char*, std::function<void(Store&)>>> writes = {
        {"attach", [&](Store& s) { s.attachPolicy(appDir, PolicyKind::Acl, *s.addAcl("new")); }},
        {"entries",
         [&](Store& s) {
             s.replaceAcl(s.findAcl("new")->id, "", {{kEntryAnyOther, 0, "", "T", {*s.findAction(1, "T")}}});
         }},
        {"membership", [&](Store& s) { s.removeMember(staff, bob.id); }},
        {"object", [&](Store& s) { s.addObject({"/App/dir/new", appDir, false, 0, "", true}); }},
        {"rule",
         [&](Store& s) { s.setRuleField(*s.addRule({0, "r", "", "true", ""}), Store::RuleField::Text, "false"); }},
        {"user", [&](Store& s) { s.deletePrincipal(plain.id, true); }},
    };
    // Applied in order, so the entries write finds the ACL added by attach.
    for (const auto& [what, change] : writes) {
        viaOther(change);
        std::shared_ptr<const PolicySnapshot> next = current();
        // Every write must raise the generation. Each step compares with the previous snapshot, so
        // a step that changed nothing would fail.
        EXPECT_GT(next->generation(), first->generation()) << what;
        first = next;
    }
    // A decision sees the other connection's write at once.
    Transaction tx(*store, false);
    // Built from the cache inside a new read transaction, with no reload in between.
    DecisionEngine fresh(*cache.current(*store), as(bob), kWednesdayNoon);
    // The any-other T granted by the new ACL on /App/dir applies to bob even after his removal
    // from staff.
    EXPECT_TRUE(fresh.decide("/App/dir/x", "T", nullptr).permitted);
}

}  // namespace
