// Text flowing around inline images: while lines are wrapped each image
// starts below the line that holds its placeholder and widens the margins of
// the lines beside it; images past the last line go below all text; deleting
// a placeholder removes its image.
#include <algorithm>
#include <cmath>

#include "core/memory/garbage_collector.h"
#include "player/timeline/action_queue.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player_core.h"
#include "player/timeline/timeline_thread.h"
#include "core/script/script_object.h"
#include "text/fields/edit_text.h"
#include "text/fields/inline_image.h"

namespace vxm {

namespace {

constexpr int32_t kTextChangedEvent = 19;  // the handler index of "onChanged"

// Line extras are 16-bit twips.
uint16_t ExtraTwips(int64_t pixels) { return static_cast<uint16_t>(std::clamp<int64_t>(pixels * 20, 0, 0xFFFF)); }

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

ParagraphFormat* EditText::ImageParagraph(const TextLine* line) {
  if (line != nullptr && line->count > 0) {
    if (ParagraphFormat* p = GetParagraph(line->cells[0].paragraph)) return p;
  }
  return &currentParagraph;
}

// The offsets of an image that starts beside text of this paragraph.
static void StartImage(InlineImage* image, const ParagraphFormat& paragraph) {
  image->active = 1;
  if (image->height == 0) return;
  if (image->alignRight) {
    image->rightOffset = paragraph.rightMargin / 20;
  } else {
    image->left = paragraph.leftMargin / 20;
  }
}

void EditText::SetImageExtra(const InlineImage* image, ParagraphFormat* paragraph, int32_t line) {
  if (line < 0) return;
  const int64_t offset = image->alignRight ? image->rightOffset : image->left;
  const uint16_t extra = ExtraTwips(offset + 2 * int64_t{image->hspace} + image->width);
  if (image->alignRight) {
    paragraph->SetExtraRight(extra, uint32_t(line));
  } else {
    paragraph->SetExtraLeft(extra, uint32_t(line));
  }
}

void EditText::PlaceImagesOnLine(int32_t count, const TextLine* line, int32_t index, bool firstLine) {
  if (images == nullptr) return;
  ParagraphFormat* paragraph = ImageParagraph(line);
  if (firstLine) {
    InlineImage* image = images;
    if (!image->first) return;
    image->top = 0;
    StartImage(image, *paragraph);
    if (image->clip == nullptr) CreateImageClip(image);
    if (image->height != 0) SetImageExtra(image, paragraph, index);
    return;
  }
  LineMetrics metrics;
  EnsureLineMetrics(index, &metrics);
  imageFlowChars = Clamp32(int64_t{imageFlowChars} + count);
  imageFlowY = Clamp32(int64_t{imageFlowY} + metrics.height);
  for (InlineImage* image = images; image != nullptr; image = image->next) {
    if (int64_t{imageFlowChars} - count < image->position && image->position <= imageFlowChars) {
      image->top = imageFlowY;
      StartImage(image, *paragraph);
      if (image->clip == nullptr) CreateImageClip(image);
    }
  }
  for (InlineImage* image = images; image != nullptr; image = image->next) {
    if (!image->active) continue;
    const int64_t extent =
        ScaleToLayout(Clamp32((int64_t{image->height} + 2 * int64_t{image->vspace}) * 20), true);
    if (image->height == 0 || imageFlowY >= int64_t{image->top} + extent) {
      image->active = 0;
      continue;
    }
    SetImageExtra(image, paragraph, index + 1);
  }
}

void EditText::ResetImageFlow(int32_t firstLine) {
  if (images == nullptr) return;
  SumLineMetrics(firstLine);
  if (firstLine <= 0) {
    for (InlineImage* image = images; image != nullptr; image = image->next) image->active = 0;
  }
}

void EditText::LayoutImages() {
  if (images == nullptr) return;
  int64_t before = 0;
  int64_t total = 0;
  for (int32_t i = 0; i < lineCount; ++i) {
    LineMetrics m;
    EnsureLineMetrics(i, &m);
    total += m.height;
    if (i < lineCount - 1) before += lines[i]->count;
  }
  for (InlineImage* image = images; image != nullptr; image = image->next) {
    if (image->position <= before) continue;
    image->top = Clamp32(total);
    if (image->clip == nullptr) CreateImageClip(image);
    PositionImageY(image, 0);
  }
}

int32_t EditText::ImagesBottom() {
  int64_t lowest = INT64_MIN;
  const int32_t unit = ScaleToLayout(2000, true);
  const double f = unit != 0 ? 100.0 / unit : 1.0;
  for (InlineImage* image = images; image != nullptr; image = image->next) {
    const double bottom = (image->top * f + 2.0 * image->vspace + image->height) * 20;
    lowest = std::max<int64_t>(lowest, static_cast<int64_t>(std::clamp(std::trunc(bottom), -2e9, 2e9)));
  }
  return lowest == INT64_MIN ? INT32_MIN : Clamp32(lowest);
}

void EditText::RefreshImagesAfterBounds() {
  if (images == nullptr) return;
  SumLineMetrics(lastScroll);
  LayoutImages();
  PositionAllImages();
  for (InlineImage* image = images; image != nullptr; image = image->next) {
    DisplayObject* clip = LiveImageClip(image);
    if (clip == nullptr || image->width == 0 || image->height == 0) continue;
    PlaceRecord record;
    record.depth = clip->depth;
    GcStore(image, &image->maskClip, CreateImageMask(record, clip));
  }
}

void EditText::RemoveImagesInRange(int32_t begin, int32_t end) {
  DisplayList* list = player != nullptr ? &player->displayList() : nullptr;
  InlineImage* previous = nullptr;
  for (InlineImage* image = images; image != nullptr;) {
    InlineImage* next = image->next;
    // Only a placeholder inside the deleted text takes its image along.
    if (begin <= image->position && image->position < end) {
      if (previous == nullptr) {
        GcStore(this, &images, next);
      } else {
        GcStore(previous, &previous->next, next);
      }
      if (list != nullptr && displayObject != nullptr && image->clip != nullptr) {
        // By depth: a loaded file stands where its empty clip stood.
        const int32_t depth = image->clip->depth;
        list->RemoveAtDepth(displayObject, depth);
        if (int64_t{depth} + kImageMaskDepthOffset <= INT32_MAX) {
          list->RemoveAtDepth(displayObject, depth + kImageMaskDepthOffset);
        }
      }
      delete image;
    } else {
      if (image->position >= end) image->position = Clamp32(int64_t{image->position} - (int64_t{end} - begin));
      previous = image;
    }
    image = next;
  }
}

void EditText::QueueChangedEvent() {
  TimelineThread* own = displayObject != nullptr ? displayObject->timeline : nullptr;
  if (own == nullptr || own->displayObject != displayObject || own->scriptObject == nullptr) return;
  if (own->scriptObject->classCode() != kClassTextField || player == nullptr) return;
  DisplayList& list = player->displayList();
  if (!list.valid()) return;
  if (ActionQueue* queue = list.queues[kQueueFrame]) {
    queue->Add(player, nullptr, 0, own, kTextChangedEvent, own->scriptObject->GetSecurityOwner());
  }
}

}  // namespace vxm
