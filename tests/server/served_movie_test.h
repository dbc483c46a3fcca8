// Fixture: a player playing a one-frame movie served from
// http://example.com, with the user's folders private to the test and
// level 0's security context at hand.
#pragma once

#include <gtest/gtest.h>

#include "player/movie/sprite.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "tests/tools/script_movie.h"
#include "tests/server/temp_user_folders.h"

namespace vxm::test {

class ServedMovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folders_.path().empty());
    player_ = new Player(&globals_);
    ASSERT_TRUE(player_->Init());
    const tools::Bytes movie = tools::FramesScriptMovie({"Stop\n"});
    ASSERT_TRUE(player_->PlayRootMovieBytes(movie.data(), movie.size(), "http://example.com/m.vxm"));
    context_ = &player_->levelZero()->security;
  }
  void TearDown() override { delete player_; }

  TempUserFolders folders_;
  PlayerGlobals globals_;
  Player* player_ = nullptr;
  SecurityContext* context_ = nullptr;
};

}  // namespace vxm::test
