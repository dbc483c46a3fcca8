// Codes of the tags that the player acts on; any other code is skipped by
// its length.
#pragma once

#include <cstdint>

namespace vxm {

enum TagCode : int {
  kTagEnd = 0,
  kTagFrameEnd = 1,
  kTagShapeDef = 2,
  kTagCharacterFree = 3,
  kTagPlaceCharacter = 4,
  kTagRemoveCharacter = 5,
  kTagJpegBitmapDef = 6,
  kTagButtonDef = 7,
  kTagJpegTablesDef = 8,
  kTagBackgroundColor = 9,
  kTagFontDef = 10,
  kTagTextDef = 11,
  kTagFrameActions = 12,
  kTagFontInfoDef = 13,
  kTagSoundDef = 14,
  kTagSoundStart = 15,
  kTagButtonSoundDef = 17,
  kTagStreamSoundHead = 18,
  kTagStreamSoundBlock = 19,
  kTagLosslessBitmapDef = 20,
  kTagJpegBitmapDef2 = 21,
  kTagShapeDef2 = 22,
  kTagButtonColorDef = 23,
  kTagPlaceCharacter2 = 26,
  kTagRemoveCharacter2 = 28,
  kTagShapeDef3 = 32,
  kTagTextDef2 = 33,
  kTagButtonDef2 = 34,
  kTagJpegBitmapDef3 = 35,
  kTagLosslessBitmapDef2 = 36,
  kTagTextFieldDef = 37,
  kTagSpriteDef = 39,
  kTagFrameName = 43,
  kTagStreamSoundHead2 = 45,
  kTagMorphDef = 46,
  kTagFontDef2 = 48,
  kTagExportNames = 56,
  kTagImportNames = 57,
  kTagInitActions = 59,
  kTagVideoStreamDef = 60,
  kTagVideoFrameData = 61,
  kTagFontInfoDef2 = 62,
  kTagScriptLimitSettings = 65,
  kTagTabIndex = 66,
  kTagShapeDef4A = 67,
  kTagMorphDef2A = 68,
  kTagMovieAttributes = 69,
  kTagPlaceCharacter3 = 70,
  kTagImportNames2 = 71,
  kTagFontZonesDef = 73,
  kTagTextRenderSettings = 74,
  kTagFontDef3 = 75,
  kTagScaleGridDef = 78,
  kTagShapeDef4B = 80,
  kTagMorphDef2B = 81,
  kTagShapeDef4 = 83,
  kTagMorphDef2 = 84,
};

// Definition tags run whenever the stream passes them (also while seeking);
// control tags only when their frame is played or sought. Codes 85 and up
// are never definitions; unknown codes are neither.
bool IsDefinitionTag(int code);
bool IsControlTag(int code);

}  // namespace vxm
