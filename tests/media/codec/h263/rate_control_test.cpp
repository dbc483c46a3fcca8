/*
 * Checks how the rate control picks a quantiser, first from a fixed quality and then from a bit
 * budget. With a target of 0 the quality argument decides; with a positive target the bits spent
 * decide, counted through the writer given to StartPicture. A picture runs through SetTarget,
 * StartPicture, StartMacroblock and EndMacroblock per block, then EndRow and EndPicture. Several
 * tests write fields such as firstPicture, runningQuantiser and surplus directly, to reach a state
 * without coding the pictures that would lead to it.
 */
#include "media/codec/h263/rate_control.h"

#include <gtest/gtest.h>

#include <vector>

#include "media/codec/bit_buffer.h"

namespace vxm {
namespace {

TEST(RateControl, QualityMapsToQuantiser) {
  // The pairs fit 31 - 30 * quality / 100: quality 80 gives 31 - 24 = 7. Qualities outside 0 to
  // 100 end at the nearest limit, 1 or 31.
  const int cases[][2] = {{100, 1}, {90, 4}, {80, 7}, {50, 16}, {0, 31}, {150, 1}, {-20, 31}};
  for (const auto& c : cases) {
    RateControl* rate = RateControl::Create();
    rate->SetTarget(0, 10, c[0], 1);
    rate->StartPicture(nullptr, false);
    EXPECT_EQ(rate->quantiser, c[1]) << c[0];
    RateControl::Destroy(rate);
  }
}

class BitRate : public testing::Test {
 protected:
  void SetUp() override {
    rate = RateControl::Create();
    writer = BitBuffer::Create();
    writer->Attach(bytes.data(), bytes.size(), 0, 0);
  }
  void TearDown() override {
    RateControl::Destroy(rate);
    BitBuffer::Destroy(writer);
  }
  // Codes a picture of `count` macroblocks that uses `bits` bits in all.
  void Picture(bool inter, int count, int bits, int target = 1000) {
    rate->SetTarget(target, count, 0, 1);
    writer->Attach(bytes.data(), bytes.size(), 0, 0);
    rate->StartPicture(writer, inter);
    for (int m = 0; m < count; ++m) {
      int type = inter ? 0 : 3;
      rate->StartMacroblock(&type);
      rate->EndMacroblock();
    }
    // Set by hand before EndRow and EndPicture, so that both see the cost the test asks for.
    writer->totalBits = static_cast<uint32_t>(bits);
    rate->EndRow();
    rate->EndPicture();
  }
  RateControl* rate = nullptr;
  BitBuffer* writer = nullptr;
  std::vector<uint8_t> bytes = std::vector<uint8_t>(4096);
};

TEST_F(BitRate, FirstKeyPictureUsesFive) {
  rate->SetTarget(1000, 4, 0, 1);
  rate->StartPicture(writer, false);
  // Quality 0 would give 31; a positive target makes the quality argument irrelevant here.
  EXPECT_EQ(rate->quantiser, 5);
}

TEST_F(BitRate, KeyQuantiserAfterInterIsHalfTheMean) {
  rate->firstPicture = 0;
  rate->runningQuantiser = 10;
  Picture(true, 4, 1000);
  EXPECT_EQ(rate->keyQuantiser, 5);
  rate->runningQuantiser = 11;
  Picture(true, 4, 1000);
  // Half of 11 rounds up: (11 + 1) / 2 = 6.
  EXPECT_EQ(rate->keyQuantiser, 6);
}

TEST_F(BitRate, InterBudgetFollowsTheSurplus) {
  rate->firstPicture = 0;
  rate->runningQuantiser = 8;
  rate->SetTarget(1000, 4, 0, 1);
  rate->surplus = -600;
  rate->StartPicture(writer, true);
  // 1000 - 600 would leave 400, but the budget does not fall below half the target. The second
  // case, 1000 - 400 = 600, lies above that floor.
  EXPECT_EQ(rate->budget, 500);
  rate->surplus = -400;
  rate->StartPicture(writer, true);
  EXPECT_EQ(rate->budget, 600);
}

TEST_F(BitRate, SkipsOnlyWhenFarOverBudget) {
  rate->SetTarget(1000, 4, 0, 1);
  rate->surplus = -501;
  EXPECT_TRUE(rate->ShouldSkip());
  // A skipped picture hands its whole target back: -501 + 1000 = 499. At exactly minus half the
  // target nothing is skipped.
  EXPECT_EQ(rate->surplus, 499);
  rate->surplus = -500;
  EXPECT_FALSE(rate->ShouldSkip());
  rate->SetTarget(0, 4, 50, 1);
  rate->surplus = -100000;
  EXPECT_FALSE(rate->ShouldSkip());
}

TEST_F(BitRate, QuantiserMovesAtMostTwoPerMacroblockAndNeverInFourVector) {
  rate->firstPicture = 0;
  rate->runningQuantiser = 10;
  rate->SetTarget(1000, 8, 0, 1);
  rate->StartPicture(writer, true);
  // Wants a jump of 10, so that the limit of 2 shows.
  rate->macroblockQuantiser = 20;
  int type = 2;
  rate->StartMacroblock(&type);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(rate->quantiser, 10);
  type = 0;
  // The type is both input and output: a plain type becomes its variant that carries a quantiser
  // change, 0 to 1 and 3 to 4. Type 2 has no such variant here, so the quantiser has to stay.
  rate->StartMacroblock(&type);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(rate->quantiser, 12);
  rate->CancelMacroblockChange();  // a skipped macroblock keeps its quantiser
  EXPECT_EQ(rate->quantiser, 10);
  type = 3;
  rate->StartMacroblock(&type);
  EXPECT_EQ(type, 4);
  EXPECT_EQ(rate->change, 2);
}

TEST_F(BitRate, KeyAfterKeyUnderBudgetLowersTheNextKeyQuantiser) {
  Picture(false, 4, 1000);  // first key, q 5, exactly on budget
  int before = rate->keyQuantiser;
  Picture(false, 4, 400);  // well under budget
  EXPECT_LT(rate->keyQuantiser, before);
}

TEST_F(BitRate, FrameSkippingCapsTheQuantiser) {
  rate->SetMaxQuantiser(QuantiserForQuality(60));
  rate->SetTarget(0, 4, 0, 1);
  rate->StartPicture(writer, false);
  EXPECT_EQ(rate->quantiser, QuantiserForQuality(60));
}

}  // namespace
}  // namespace vxm
