/*
 * Checks the builder's ShapeRecords encoder with a small decoder written on MovieReader alone, so
 * a mistake in the shape parser cannot hide one in the builder. Decode turns a byte stream into
 * Record values, which the tests compare with the edges and state changes they encoded.
 */
#include <gtest/gtest.h>

#include <vector>

#include "player/movie/movie_reader.h"
#include "tools/lib/shape_tags.h"

namespace vxm {
namespace {

using tools::Bytes;

// One decoded shape record: an edge (kind 'L' or 'C' with its deltas) or a
// state change ('S' with flags, position and style indices).
struct Record {
  char kind;
  // State changes hold the flags first and then only the fields those flags announce.
  std::vector<int32_t> values;
  bool operator==(const Record&) const = default;
};

// The index widths are not part of the records, so the caller passes those the stream was encoded
// with. New-style records are not decoded.
std::vector<Record> Decode(const Bytes& bytes, int fillBits, int lineBits) {
  MovieReader r;
  r.SetBuffer(bytes.data(), static_cast<int32_t>(bytes.size()), 0, 8, -1);
  r.InitBits();
  std::vector<Record> out;
  for (int i = 0; i < 100; ++i) {
    if (r.ReadBit()) {
      bool straight = r.ReadBit();
      // Edge widths are stored minus 2; the width of a move, further down, is stored as it is.
      int n = static_cast<int>(r.ReadBits(4)) + 2;
      if (!straight) {
        std::vector<int32_t> v;
        for (int k = 0; k < 4; ++k) v.push_back(r.ReadSignedBits(n));
        out.push_back({'C', v});
      } else if (r.ReadBit()) {
        int32_t dx = r.ReadSignedBits(n);
        out.push_back({'L', {dx, r.ReadSignedBits(n)}});
      } else if (r.ReadBit()) {
        out.push_back({'L', {0, r.ReadSignedBits(n)}});
      } else {
        out.push_back({'L', {r.ReadSignedBits(n), 0}});
      }
      continue;
    }
    int32_t flags = static_cast<int32_t>(r.ReadBits(5));
    // A state change without flags ends the shape.
    if (flags == 0) break;
    std::vector<int32_t> v = {flags};
    if (flags & 1) {
      int n = static_cast<int>(r.ReadBits(5));
      v.push_back(r.ReadSignedBits(n));
      v.push_back(r.ReadSignedBits(n));
    }
    if (flags & 2) v.push_back(static_cast<int32_t>(r.ReadBits(fillBits)));
    if (flags & 4) v.push_back(static_cast<int32_t>(r.ReadBits(fillBits)));
    if (flags & 8) v.push_back(static_cast<int32_t>(r.ReadBits(lineBits)));
    out.push_back({'S', v});
  }
  EXPECT_FALSE(r.pastData());
  return out;
}

TEST(ShapeRecords, EdgesAndStateChangesRoundTrip) {
  tools::ShapeRecords records(tools::ShapeFormat::ForCode(22), 2, 1);
  tools::ShapeRecords::Change change;
  change.moveTo = {{-300, 1200}};
  change.fill0 = 3u;
  change.line = 1u;
  records.StyleChange(change)
      .Line(100, -50)
      .Line(0, -7)
      .Line(65000, 0)
      .Curve(-1, 1, 2, -2)
      .Line(3, 3, 12)  // forced wider field
      .EndShape();
  std::vector<Record> expected = {{'S', {1 | 2 | 8, -300, 1200, 3, 1}},
                                  {'L', {100, -50}},
                                  {'L', {0, -7}},
                                  {'L', {65000, 0}},
                                  {'C', {-1, 1, 2, -2}},
                                  {'L', {3, 3}}};
  EXPECT_EQ(Decode(records.Finish(), 2, 1), expected);
}

TEST(ShapeRecords, MorphEdgeStreamsStartWithTheirIndexWidths) {
  tools::ShapeRecords records(tools::ShapeFormat::ForCode(46), 3, 2);
  records.MoveTo(5, 5).EndShape();
  Bytes bytes = records.Finish(true);
  ASSERT_FALSE(bytes.empty());
  // Fill width 3 in the high four bits, line width 2 in the low four; the records start at the
  // next byte.
  EXPECT_EQ(bytes[0], 0x32);
  std::vector<Record> expected = {{'S', {1, 5, 5}}};
  EXPECT_EQ(Decode(Bytes(bytes.begin() + 1, bytes.end()), 3, 2), expected);
}

}  // namespace
}  // namespace vxm
