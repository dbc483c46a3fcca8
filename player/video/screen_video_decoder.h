// Screen video (codec id 3) and screen video 2 (codec id 6): a picture kept
// as a grid of blocks, each deflated on its own; a frame carries the blocks
// that changed. Version 2 adds palette-coded colours, blocks primed with
// their previous image, band updates and a frame palette. The whole grid is
// painted into the video's 32-bit bitmap after each frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/video/video_decoder.h"

namespace vxm {

struct ScreenVideoBlock {
  uint8_t* pixels = nullptr;  // rows bottom-up, 3 bytes a pixel (blue, green, red)
  uint32_t length = 0, capacity = 0;
  uint8_t* saved = nullptr;  // the last image decoded without priming
  uint32_t savedLength = 0, savedCapacity = 0;
  uint8_t* codes = nullptr;  // the last colour codes decoded without priming
  uint32_t codesLength = 0, codesCapacity = 0;
  int32_t height = 0, width = 0;
  int32_t offset = 0;    // in a full image of rows of image width x 3 bytes
  int32_t rowBytes = 0;  // image width x 3
  uint8_t header = 0, bandFirst = 0, bandCount = 0;
  uint8_t updated = 0;
};

class ScreenVideoBlockStore {
 public:
  virtual ~ScreenVideoBlockStore();
  // zlib data into dest (capacity in, bytes out); an empty source succeeds
  // with nothing written.
  virtual bool Decompress(uint8_t* dest, uint32_t* destLength, const uint8_t* source,
                          uint32_t sourceLength);

  uint32_t* colours15 = nullptr;  // 32768 entries 0x00RRGGBB, made for version 2
  uint32_t palette[128];
  uint8_t* shared = nullptr;
  uint32_t sharedSize = 0;
  int32_t imageWidth = 0, imageHeight = 0;
  int32_t blocksAcross = 0, blocksDown = 0;
  int32_t blockWidth = 64, blockHeight = 64;
  ScreenVideoBlock** grid = nullptr;  // grid order: bottom band first

  ScreenVideoBlockStore();
  // Keeps the grid for the same sizes; otherwise builds a new one. False
  // when memory runs out (the store is then empty).
  bool Configure(int32_t width, int32_t height, int32_t blockW, int32_t blockH);
  void FreeGrid();
  int32_t BlockCount() const { return blocksAcross * blocksDown; }
};

// Buffer size of a block size: (w x h x 312 / 100 + 32) rounded down to a
// multiple of 16, at least 1024.
uint32_t ScreenVideoSharedSize(int32_t blockWidth, int32_t blockHeight);
// Entry i of the 128-colour default palette, 0x00RRGGBB.
uint32_t ScreenVideoDefaultColour(int index);

class ScreenVideoDecoder : public VideoDecoder {
 public:
  ScreenVideoDecoder();
  ~ScreenVideoDecoder() override;

  int CodecId(int variant) const override { return variant == 0 ? 3 : variant == 1 ? 6 : -1; }
  bool DecodeMessage(DisplayObject* video, const StreamMessage* message, bool allowDirect) override;
  bool DecodeData(DisplayObject* video, const uint8_t* bytes, size_t length) override;
  bool IsKeyFrame(DisplayObject* video, const uint8_t* bytes, size_t length) override;

  // Decodes one frame (byte 0 included) into the block store; true on success.
  bool DecodeFrame(const uint8_t* bytes, size_t length);
  // Paints the grid into a locked 32-bit bitmap of the image size.
  void Paint(BitmapSurface* bitmap) const;

  const ScreenVideoBlockStore& store() const { return store_; }

 private:
  bool Decode(DisplayObject* video, const uint8_t* bytes, size_t length);
  // One block set from `position`; false when a block fails. `position`
  // ends after the set.
  bool DecodeBlockSet(const uint8_t* bytes, size_t length, size_t* position, bool version2);
  bool DecodeBlock(ScreenVideoBlock* block, const uint8_t* data, uint32_t size, bool version2);
  bool DecodeStreamedBlock(ScreenVideoBlock* block, const uint8_t* data, uint32_t size);
  uint32_t ConvertCodes(const uint8_t* codes, uint32_t count, uint8_t* out, uint32_t capacity) const;
  bool EnsureVersion2Tables();

  ScreenVideoBlockStore store_;
};

}  // namespace vxm
