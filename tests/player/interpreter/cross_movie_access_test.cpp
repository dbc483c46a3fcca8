// Script of the movie in level 1 reaching the movie in level 0 by target
// path, as the interpreter runs it: the sandbox's access decision lets it
// read and write only what it may reach.
#include <string>
#include <vector>

#include "core/bytecode/action_codes.h"
#include "core/base/cstring_utils.h"
#include "player/interpreter/action_interpreter.h"
#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "core/script/security_scope.h"
#include "player/security/movie_security.h"
#include "player/security/security_registry.h"
#include "player/timeline/action_queue.h"
#include "player/player_globals.h"
#include "player/movie/sprite.h"
#include "player_script_fixture.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::Bytes;
using tools::PushItem;

// Puts two movies with chosen URLs and versions into levels 0 and 1 of one player, runs script as
// level 1 and then looks at what each movie's object holds. Movie loads an empty movie, gives it
// its identity and ties its script object to the sprite's security context. Get reads a member
// back as the movie that owns it, so the check itself does not depend on the access being tested.
// Level 0 is loaded first, then its secret is planted, and only then is level 1's code queued and
// run.
class CrossMovieAccessTest : public PlayerScriptTest {
 protected:
  // The level's movie with that URL and version, bound to its record.
  Sprite* Movie(int32_t level, const char* url, int version) {
    tools::MovieBuilder b(version);
    b.tags().FrameEnd();
    const Bytes bytes = b.Build();
    Sprite* s = nullptr;
    // Level 0 is played as the player's root movie; another level has to be created before bytes
    // can be pushed into it.
    if (level == 0) {
      EXPECT_TRUE(player_->PlayRootMovieBytes(bytes.data(), bytes.size()));
      s = player_->levelZero();
    } else {
      s = player_->GetOrCreateLevel(level, true, false);
      EXPECT_NE(s, nullptr);
      EXPECT_TRUE(s->PushMovieBytes(bytes.data(), bytes.size()));
    }
    // The sprite's url is a heap string: the old one is freed and a copy put in its place, so the
    // caller's text is not tied to the sprite. URL and version are both set before the movie is
    // bound to its security record.
    MemFree(s->url);
    s->url = StrDup(url);
    s->version = version;
    EXPECT_NE(BindMovieSecurity(*player_, s, kLocalFileAccess), nullptr) << url;
    s->scriptObject->SetSecurityContext(&s->security);
    return s;
  }
  std::string Get(Sprite* s, const char* name) {
    SecurityScope own(*player_, &s->security);
    ScriptValue v = ScriptValue::Undefined();
    // A result other than 1 becomes a marker of its own, which keeps a member that does not exist
    // apart from one that exists and holds undefined.
    if (GetMemberByCName(*player_, s->scriptObject, name, &v, 0, nullptr) != 1) return "<none>";
    return Text(v.LookThrough());
  }
};

TEST_F(CrossMovieAccessTest, ATargetPathReachesAnotherMovieOnlyWhenAccessAllows) {
  struct Case {
    const char* target;
    int targetVersion;
    const char* requester;
    int requesterVersion;
    // One flag covers both directions: the read of secret and the write of poke must succeed
    // together or fail together.
    bool reachable;
  };
  const Case cases[] = {
      {"http://a.example/t.vxm", 8, "http://a.example/r.vxm", 8, true},
      {"http://a.example/t.vxm", 8, "http://b.example/r.vxm", 8, false},
      {"http://x.w.example/t.vxm", 6, "http://y.w.example/r.vxm", 6, true},  // one superdomain below 7
      {"http://x.w.example/t.vxm", 7, "http://y.w.example/r.vxm", 7, false},
      {"file:///tmp/t.vxm", 8, "http://b.example/r.vxm", 8, false},
  };
  // got = _level0.secret; _level0.poke = "p";  (level 1's frame code)
  const Bytes code = ActionAssembler()
                         .Push({PushItem::String("got"), PushItem::String("_level0.secret")})
                         .Op(kOpReadVariable)
                         .Op(kOpWriteVariable)
                         .Push({PushItem::String("_level0.poke"), PushItem::String("p")})
                         .Op(kOpWriteVariable)
                         .End()
                         .Finish();
  // The same code bytes serve each case. They are built outside the loop, so they outlive the
  // queued action that points at them.
  for (const Case& c : cases) {
    // Each case gets a fresh player, so levels, URLs and members of the case before cannot leak
    // in. The first pass tears down the set-up the test framework made, and the framework tears
    // down the last one.
    TearDown();
    SetUp();
    globals_.localSandbox->value = 1;
    const std::string label = std::string(c.requester) + " -> " + c.target;
    Sprite* target = Movie(0, c.target, c.targetVersion);
    Sprite* requester = Movie(1, c.requester, c.requesterVersion);
    {
      // The secret is written as the target itself. The braces end this scope before the
      // requester's code is queued.
      SecurityScope own(*player_, &target->security);
      ScriptValue secret = ScriptValue::Undefined();
      secret.SetStringCopy(*player_, "s", 8);
      ASSERT_TRUE(target->scriptObject->PutByName(*player_, "secret", secret, 0));
    }
    // The action is queued with the requester as its clip and the requester's security context, so
    // the paths to level 0 are followed with level 1's rights.
    ASSERT_TRUE(player_->displayList().queues[kQueueFrame]->Add(player_, code.data(), 0, requester, -1,
                                                                &requester->security,
                                                                static_cast<int32_t>(code.size())));
    ActionInterpreter::DoActions(*player_, false);
    // A refused read still lets the assignment happen: got exists in the requester and holds
    // undefined, not the missing-member marker.
    EXPECT_EQ(Get(requester, "got"), c.reachable ? "s" : "undefined") << label;
    EXPECT_EQ(Get(target, "poke"), c.reachable ? "p" : "<none>") << label;
  }
}

}  // namespace
}  // namespace vxm::test
