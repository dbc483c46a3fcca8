// Channel registration and the fair choice of the channel that sends the next
// chunk: the smallest ratio of recent chunks to share wins.
#include "server/chunks/chunk_writer.h"

namespace vxm {

// Called when the set of channels changes. The history stores ids and AddChannel reuses freed
// ones, so an entry left behind could later be subtracted from a new channel that never sent that
// chunk.
void ChunkWriter::ResetHistory() {
  for (ChunkChannel* channel = channels_; channel; channel = channel->next) channel->recentChunks = 0;
  for (uint32_t& entry : history_) entry = 0;
  historyIndex_ = 0;
}

void ChunkWriter::AddChannel(ChunkChannel* channel, int32_t share, int32_t argument) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  channel->sourceArgument = argument;
  channel->share = share;
  channel->registered = true;
  if (channel->id == kControlChunkStream) {
    channel->next = channels_;
    channels_ = channel;
  } else {
    // The lowest free id from 3 up, inserted where the list stays sorted.
    uint32_t id = kControlChunkStream + 1;
    // With ids 2, 3 and 5 in the list, 3 is taken, so id becomes 4 and the walk stops at 5 with
    // previous on 3; the new channel goes between them. The search works only on a sorted list,
    // which this insertion keeps.
    ChunkChannel* previous = nullptr;
    for (ChunkChannel* c = channels_; c; previous = c, c = c->next) {
      if (c->id < id) continue;
      if (c->id == id) {
        ++id;
        continue;
      }
      break;
    }
    channel->id = id;
    if (previous) {
      channel->next = previous->next;
      previous->next = channel;
    } else {
      channel->next = channels_;
      channels_ = channel;
    }
  }
  ResetHistory();
  totalShare_ += share;
}

void ChunkWriter::CloseChannel(ChunkChannel* channel) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (channel) channel->closed = true;
}

void ChunkWriter::RemoveClosedChannels() {
  bool removed = false;
  ChunkChannel* previous = nullptr;
  ChunkChannel* channel = channels_;
  while (channel) {
    ChunkChannel* following = channel->next;
    if (!channel->closed) {
      previous = channel;
      channel = following;
      continue;
    }
    if (previous) previous->next = following;
    else channels_ = following;
    if (channel->message) QueueControl(kMsgAbort, channel->id);
    if (current_ == channel) current_ = nullptr;
    totalShare_ -= channel->share;
    ChunkChannel::Destroy(channel);
    removed = true;
    channel = following;
  }
  if (removed) ResetHistory();
}

ChunkChannel* ChunkWriter::ScheduleNext(bool* newMessage) {
  if (!channels_) return nullptr;
  // This has to come before any source is asked for a message, because a closed channel's source
  // context may be an owner that has already gone.
  RemoveClosedChannels();
  for (ChunkChannel* channel = channels_; channel; channel = channel->next) channel->skip = false;

  ChunkChannel* chosen = nullptr;
  for (;;) {
    ChunkChannel* best = nullptr;
    double bestRatio = 0;
    for (ChunkChannel* channel = channels_; channel; channel = channel->next) {
      if (channel->skip) continue;
      // The ratio is recent chunks measured against share. With a total share of 1110, audio (100)
      // with 5 recent chunks scores 55.5 and data (10) with 1 scores 111, so audio goes next. A
      // tie keeps the channel nearer the head of the list.
      double ratio = channel->recentChunks / (static_cast<double>(channel->share) / totalShare_);
      if (!best || ratio < bestRatio) {
        best = channel;
        bestRatio = ratio;
      }
    }
    if (!best) return nullptr;
    if (best->message) {
      chosen = best;
      break;
    }
    uint32_t streamId = 0;
    uint32_t time = 0;
    StreamMessage* message =
        best->source ? best->source(best->sourceContext, best->sourceArgument, &streamId, &time) : nullptr;
    if (!message) {
      // An idle channel sits out for this call only. Each round either settles on a channel or
      // rules one out, so the loop ends.
      best->MarkStarved();
      best->skip = true;
      continue;
    }
    best->message = message;
    best->messageStreamId = streamId;
    best->messageTime = time - timeBase_;
    *newMessage = true;
    chosen = best;
    break;
  }

  ++chosen->recentChunks;
  // The slot about to be overwritten leaves the window, so its channel loses one count. If the
  // oldest id is also the chosen one, its count ends unchanged. A zero entry, from a history not
  // yet full, matches no channel.
  uint32_t oldest = history_[historyIndex_];
  for (ChunkChannel* channel = channels_; channel; channel = channel->next) {
    if (channel->id == oldest) {
      --channel->recentChunks;
      break;
    }
  }
  history_[historyIndex_] = chosen->id;
  historyIndex_ = (historyIndex_ + 1) % kHistoryLength;
  return chosen;
}

}  // namespace vxm
