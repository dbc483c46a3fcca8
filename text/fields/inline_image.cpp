// The records of inline images: made by the HTML import, freed with their
// texts.
#include "text/fields/inline_image.h"

#include "core/base/cstring_utils.h"
#include "core/memory/garbage_collector.h"
#include "core/memory/mem_alloc.h"
#include "text/fields/edit_text.h"

namespace vxm {

InlineImage::~InlineImage() {
  MemFree(source);
  MemFree(altText);
  MemFree(url);
  MemFree(target);
  source = altText = url = target = nullptr;
}

bool InlineImage::IsFileSource(const char* source) {
  if (source == nullptr) return false;
  static const char* const kExtensions[] = {".jpg", ".vxm", ".JPG", ".VXM", ".png", ".PNG", ".gif", ".GIF"};
  for (const char* extension : kExtensions) {
    if (source[0] != 0 && StrStr(source, extension) != nullptr) return true;
  }
  return false;
}

InlineImage* EditText::AppendInlineImage(const InlineImageTag& tag, int32_t position, bool first) {
  if (tag.source == nullptr) return nullptr;
  auto* image = new (GcBeside, this) InlineImage();
  if (image == nullptr) return nullptr;
  image->position = position;
  image->source = StrDup(tag.source);
  image->altText = StrDup(tag.altText != nullptr ? tag.altText : "");
  image->url = StrDup(currentFormat.url.Data() != nullptr ? currentFormat.url.Data() : "");
  image->target = StrDup(currentFormat.target);
  if (image->source == nullptr || image->altText == nullptr || image->url == nullptr || image->target == nullptr) {
    delete image;
    return nullptr;
  }
  image->isFile = InlineImage::IsFileSource(tag.source) ? 1 : 0;
  image->width = tag.width;
  image->height = tag.height;
  image->alignRight = tag.alignRight ? 1 : 0;
  image->hspace = tag.hspace;
  image->vspace = tag.vspace;
  image->first = first ? 1 : 0;
  StoreWithBarrier(image, &image->name.word, tag.name.word);
  if (images == nullptr) {
    GcStore(this, &images, image);
  } else {
    InlineImage* last = images;
    while (last->next != nullptr) last = last->next;
    GcStore(last, &last->next, image);
  }
  return image;
}

}  // namespace vxm
