/*
 * Sorts tag codes into definition tags and control tags by two fixed lists. No tag name stands in
 * both lists, and a code found in neither gets false from both functions, so a false from one does
 * not imply a true from the other.
 */
#include "player/movie/tag_codes.h"

namespace vxm {

// The group is wider than tags that create a character: kTagCharacterFree, kTagExportNames and
// kTagScriptLimitSettings belong to it too.
bool IsDefinitionTag(int code) {
  switch (code) {
    case kTagShapeDef: case kTagCharacterFree: case kTagJpegBitmapDef: case kTagButtonDef:
    case kTagJpegTablesDef: case kTagFontDef: case kTagTextDef: case kTagFontInfoDef:
    case kTagSoundDef: case kTagButtonSoundDef: case kTagLosslessBitmapDef: case kTagJpegBitmapDef2:
    case kTagShapeDef2: case kTagButtonColorDef: case kTagShapeDef3: case kTagTextDef2:
    case kTagButtonDef2: case kTagJpegBitmapDef3: case kTagLosslessBitmapDef2: case kTagTextFieldDef:
    case kTagSpriteDef: case kTagMorphDef: case kTagFontDef2: case kTagExportNames:
    case kTagImportNames: case kTagVideoStreamDef: case kTagFontInfoDef2: case kTagScriptLimitSettings:
    case kTagShapeDef4A: case kTagMorphDef2A: case kTagMovieAttributes: case kTagImportNames2:
    case kTagFontZonesDef: case kTagTextRenderSettings: case kTagFontDef3: case kTagScaleGridDef:
    case kTagShapeDef4B: case kTagMorphDef2B: case kTagShapeDef4: case kTagMorphDef2:
      return true;
    default:
      return false;
  }
}

// kTagEnd counts as a control tag, while the negative results of a tag header read match no case
// and give false.
bool IsControlTag(int code) {
  switch (code) {
    case kTagEnd: case kTagFrameEnd: case kTagPlaceCharacter: case kTagRemoveCharacter:
    case kTagBackgroundColor: case kTagFrameActions: case kTagSoundStart: case kTagStreamSoundHead:
    case kTagStreamSoundBlock: case kTagPlaceCharacter2: case kTagRemoveCharacter2: case kTagFrameName:
    case kTagStreamSoundHead2: case kTagInitActions: case kTagVideoFrameData: case kTagTabIndex:
    case kTagPlaceCharacter3:
      return true;
    default:
      return false;
  }
}

}  // namespace vxm
