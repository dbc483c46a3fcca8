// A player that plays movies served by a loopback HTTP server: the test
// writes the movie's frame script (the library's assembly text), the
// movie runs from the server's domain, and the test pumps frames and
// stream messages until the script's log holds enough entries.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/script/conversions.h"
#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "player/movie/sprite.h"
#include "player/player.h"
#include "tests/tools/script_lines.h"
#include "tests/player/loading/loopback_loads.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/libgen/assembly_text.h"

namespace vxm::test {

using namespace script;

// log += "name:" + the handler's first argument + extra + ";" (extra is
// assembly that pushes one more value, or empty).
inline std::string Handler(const std::string& name, const std::string& extra = "") {
  std::string body = "Push \"log\", \"log\"\nReadVariable\nPush " + Quote(name + ":") +
                     "\nAdd\nPush \"v\"\nReadVariable\nAdd\n";
  if (!extra.empty()) body += "Push \":\"\nAdd\n" + extra + "Add\n";
  body += "Push \";\"\nAdd\nWriteVariable\n";
  return "function (v)\n" + body + "end\n";
}

class ServedMovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new Player(&globals_);
    ASSERT_TRUE(player_->Init());
    ASSERT_TRUE(loads_.Start());
  }
  void TearDown() override {
    delete player_;
    loads_.Stop();
  }
  TestHttpServer& server() { return loads_.server(); }

  static std::string Escape(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
      if (std::isalnum(c)) {
        out += char(c);
      } else {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
    return out;
  }

  // Serves a movie whose first frame runs the script (assembly text; "$"
  // in literals stands for the server's URL, "@" for the same server under
  // another host name) and plays it from the server until log holds count
  // entries. The log it ends with.
  std::string Play(std::string code, size_t count, int version = 8) {
    const std::string base = loads_.Url("");
    const std::string other = "http://localhost:" + std::to_string(server().port());
    for (size_t at; (at = code.find('$')) != std::string::npos;) code.replace(at, 1, base);
    for (size_t at; (at = code.find('@')) != std::string::npos;) code.replace(at, 1, other);
    std::vector<tools::SourceLine> lines;
    size_t start = 0;
    int number = 0;
    code = Set("log", Lit("")) + code;
    while (start < code.size()) {
      size_t end = code.find('\n', start);
      if (end == std::string::npos) end = code.size();
      std::string line = code.substr(start, end - start);
      if (!line.empty()) lines.push_back({"movie", ++number, line});
      start = end + 1;
    }
    tools::ActionAssembler body;
    tools::StringPool pool;
    std::string error;
    EXPECT_TRUE(tools::AssembleBody(lines, body, pool, &error)) << error;
    tools::ActionAssembler block;
    block.ConstantPool(pool.strings());
    block.Raw(body.Op("OpStop").End().Finish());
    tools::MovieBuilder movie(version);
    AddMovieTags(movie);
    movie.tags().Tag(tools::EncodeFrameActions(block.Finish())).FrameEnd();
    const tools::Bytes bytes = movie.Build();
    // Each movie at a path of its own: a route, once made, keeps its answer.
    const std::string path = plays_++ == 0 ? "/root.vxm" : "/root" + std::to_string(plays_) + ".vxm";
    server().Route(path, [bytes](const TestHttpRequest&, TestHttpConnection& c) {
      c.Send(TestHttpServer::Answer(200, std::string(bytes.begin(), bytes.end())));
    });
    // The log of a movie played before is not this one's.
    if (Sprite* old = player_->levelZero(); old != nullptr && old->scriptObject != nullptr) {
      old->scriptObject->PutProperty(*player_, player_->InternNarrow("log", 8), ScriptValue::Undefined(), 0);
    }
    EXPECT_TRUE(player_->OpenRootMovie(loads_.Url(path).c_str(), false));
    LoopbackLoads::Pump(
        *player_, [&] { return Entries() >= count; }, nullptr, nullptr, [&] { Step(); });
    return LogText();
  }
  // Definitions the served movie holds before its frame script.
  virtual void AddMovieTags(tools::MovieBuilder& movie) { (void)movie; }
  // One step of the pump between stream messages.
  virtual void Step() { player_->DoFrame(true); }
  std::string LogText() {
    Sprite* root = player_->levelZero();
    ScriptValue v = ScriptValue::Undefined();
    if (root == nullptr || root->scriptObject == nullptr ||
        GetMemberByCName(*player_, root->scriptObject, "log", &v, 0, nullptr) == 0) {
      return "";
    }
    char* text = ValueToCString(*player_, v.LookThrough());
    std::string s = text != nullptr ? text : "";
    MemFree(text);
    return s;
  }
  size_t Entries() {
    const std::string log = LogText();
    return size_t(std::count(log.begin(), log.end(), ';'));
  }
  std::vector<TestHttpRequest> RequestsTo(const std::string& path) {
    std::vector<TestHttpRequest> out;
    for (const TestHttpRequest& r : server().Requests()) {
      if (r.path == path) out.push_back(r);
    }
    return out;
  }

  PlayerGlobals globals_;
  Player* player_ = nullptr;
  LoopbackLoads loads_;
  int plays_ = 0;
};

}  // namespace vxm::test
