// The store's protected objects, which the object commands build on: exact names, their fields,
// and the schema refusing to lose an attached policy or a parent even when a caller forgets to
// check first.
#include "store_fixture.h"

#include "runtime/svc/statuses.h"

using namespace oxmgrd;
using namespace oxstatus;

namespace {

using AuthzStore = oxmgrd_test::StoreFixture;

TEST_F(AuthzStore, ObjectsAreNamedExactlyAndKeepWhatIsAttached) {
    Transaction tx(*store, true);
    const std::optional<std::int64_t> app = store->addObject({"/App", std::nullopt, true, 7, "the app", true});
    ASSERT_TRUE(app);
    EXPECT_FALSE(store->addObject({"/App", std::nullopt, false, 0, "", true}));
    const std::optional<std::int64_t> file = store->addObject({"/app", app, false, 0, "", false});
    ASSERT_TRUE(file);  // another name: case counts

    std::optional<ProtectedObject> o = store->findObject("/App");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->id, *app);
    EXPECT_TRUE(o->isSpace);
    EXPECT_EQ(o->type, 7u);
    EXPECT_EQ(o->description, "the app");
    EXPECT_EQ(o->parentRef, store->findObject("/")->id);  // a top-level object's parent is the root
    EXPECT_FALSE(o->aclRef || o->popRef || o->ruleRef);
    EXPECT_EQ(store->findObject("/app")->parentRef, app);
    EXPECT_FALSE(store->findObject("/APP"));

    const std::int64_t acl = *store->addAcl("a");
    const std::int64_t pop = *store->addPop("p");
    const std::int64_t rule = *store->addRule({0, "r", "", "true", ""});
    store->attachPolicy(*app, PolicyKind::Acl, acl);
    store->attachPolicy(*app, PolicyKind::Pop, pop);
    store->attachPolicy(*file, PolicyKind::Rule, rule);
    o = store->findObject("/App");
    EXPECT_EQ(o->aclRef, acl);
    EXPECT_EQ(o->popRef, pop);
    EXPECT_FALSE(o->ruleRef);
    EXPECT_EQ(store->objectsWith(PolicyKind::Rule, rule), std::vector<std::string>{"/app"});

    // The commands check before they delete; the schema refuses regardless.
    EXPECT_THROW(store->deleteAcl(acl), StoreError);
    EXPECT_THROW(store->deletePop(pop), StoreError);
    EXPECT_THROW(store->deleteRule(rule), StoreError);
    EXPECT_THROW(store->db().prepare("DELETE FROM objects WHERE id = ?1").bind(1, *app).run(), StoreError);
}

}  // namespace
