// BitmapData.draw and loadBitmap: drawing bitmaps and display objects into
// a script bitmap, and script bitmaps made from the movie's bitmaps.
#pragma once

namespace vxm {

class BitmapData;
struct NativeCall;

// draw(source, matrix, colorTransform, blendMode, clipRect, smoothing): 0,
// -2 no source, -3 a bitmap without pixels, -4 a matrix that is none, -5
// content the calling movie may not read.
int DrawIntoBitmap(NativeCall* call, BitmapData* bitmap);
// A new record holding the pixels of the bitmap the calling movie exports
// under name; null when there is none (or memory ran out).
BitmapData* LoadBitmapFromExport(NativeCall* call, const char* name);

}  // namespace vxm
