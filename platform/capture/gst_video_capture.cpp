// The GStreamer back end of video capture: devices from the device monitor
// (class "Video/Source") or the test devices of VXM_TEST_CAMERAS, modes from
// each device's caps, and one pipeline per stream:
//   source ! capsfilter(native mode) [! decoder] ! videoconvert ! videoscale
//          ! capsfilter(BGR, width x height) ! appsink
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "platform/capture/video_capture.h"

namespace vxm {
namespace {

// Each path that touches GStreamer calls this first. call_once lets one thread initialise the
// library while others arriving at the same time wait for it to finish.
void InitialiseGstreamerOnce() {
  static std::once_flag once;
  std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

// The device pointer carries a reference that the entry itself does not manage: copying an entry
// adds none and destroying it releases none. GstCaptureBackend::Clear gives the references back,
// so entries must leave the list through it.
struct DeviceEntry {
  std::string name;
  std::vector<VideoCaptureMode> modes;
  GstDevice* device = nullptr;  // null for a test device
  std::string testPattern;      // the test source's pattern
};

// Parses "640x480@30" (the rate may be a fraction "30000/1001").
bool ParseTestMode(const std::string& text, VideoCaptureMode* mode) {
  // The denominator starts at 1 because "640x480@30" fills only three fields. "640x480@30000/1001"
  // fills all four and replaces it.
  int w = 0, h = 0, num = 0, den = 1;
  int parsed = std::sscanf(text.c_str(), "%dx%d@%d/%d", &w, &h, &num, &den);
  // A refused text leaves *mode untouched. Sizes outside 1 to 4096 and rates that are not positive
  // are refused, so no later division by the denominator meets a zero.
  if (parsed < 3 || w < 1 || h < 1 || w > 4096 || h > 4096 || num < 1 || den < 1) return false;
  mode->width = w;
  mode->height = h;
  mode->rateNumerator = num;
  mode->rateDenominator = den;
  mode->mediaType = "video/x-raw";
  mode->format = "I420";
  return true;
}

// Splits the text at ';' into devices, then each device at '=' and ':' into name, pattern and
// modes. "Cam=ball:640x480@30;Other" gives Cam with one mode, and Other with the smpte pattern and
// the three default modes. Modes that do not parse are dropped, but their device stays, even with
// no mode left.
std::vector<DeviceEntry> ParseTestDevices(const char* spec) {
  std::vector<DeviceEntry> devices;
  std::string all(spec);
  size_t start = 0;
  // The test is <= so that the piece after the last ';' is handled too. When no ';' remains, end
  // becomes the text's size and start moves one past it, which ends the loop. The mode loop below
  // works the same way.
  while (start <= all.size()) {
    size_t end = all.find(';', start);
    if (end == std::string::npos) end = all.size();
    std::string entry = all.substr(start, end - start);
    start = end + 1;
    if (entry.empty()) continue;
    DeviceEntry device;
    size_t eq = entry.find('=');
    // With no '=' in the entry, eq is npos and substr returns the whole entry as the name.
    device.name = entry.substr(0, eq);
    std::string rest = eq == std::string::npos ? "smpte" : entry.substr(eq + 1);
    size_t colon = rest.find(':');
    device.testPattern = rest.substr(0, colon);
    if (device.testPattern.empty()) device.testPattern = "smpte";
    std::string modes = colon == std::string::npos ? "640x480@30,320x240@30,160x120@30"
                                                   : rest.substr(colon + 1);
    size_t m = 0;
    while (m <= modes.size()) {
      size_t comma = modes.find(',', m);
      if (comma == std::string::npos) comma = modes.size();
      VideoCaptureMode mode;
      if (ParseTestMode(modes.substr(m, comma - m), &mode)) device.modes.push_back(mode);
      m = comma + 1;
    }
    devices.push_back(std::move(device));
  }
  return devices;
}

// An int field that is a fixed value or a range (its largest value).
bool ReadIntField(const GstStructure* s, const char* name, int32_t* value, int32_t* min,
                  int32_t* max) {
  // For a range of 160 to 1920 the result is value 1920, min 160, max 1920. A fixed 640 gives
  // value 640 with both limits 0, the mark of a single size. A field of another type, such as a
  // list, returns false, and ModesFromCaps then skips the whole structure.
  const GValue* v = gst_structure_get_value(s, name);
  if (v == nullptr) return false;
  if (G_VALUE_HOLDS_INT(v)) {
    *value = g_value_get_int(v);
    *min = *max = 0;
    return true;
  }
  if (GST_VALUE_HOLDS_INT_RANGE(v)) {
    *min = gst_value_get_int_range_min(v);
    *max = gst_value_get_int_range_max(v);
    *value = *max;
    return true;
  }
  return false;
}

// The fastest rate a framerate field offers.
bool ReadRate(const GstStructure* s, int32_t* num, int32_t* den) {
  const GValue* v = gst_structure_get_value(s, "framerate");
  if (v == nullptr) return false;
  // Keeps the higher of two rates, compared as quotients: 30/1 replaces 30000/1001, about 29.97.
  // The test of *num comes first so that any valid rate beats the initial 0/1. Rates of zero or
  // below never count, so a field offering nothing else makes ReadRate return false.
  auto better = [&](int n, int d) {
    if (d <= 0 || n <= 0) return;
    if (*num <= 0 || double(n) / d > double(*num) / *den) {
      *num = n;
      *den = d;
    }
  };
  *num = 0;
  *den = 1;
  if (GST_VALUE_HOLDS_FRACTION(v)) {
    better(gst_value_get_fraction_numerator(v), gst_value_get_fraction_denominator(v));
  } else if (GST_VALUE_HOLDS_LIST(v)) {
    for (guint i = 0; i < gst_value_list_get_size(v); ++i) {
      const GValue* item = gst_value_list_get_value(v, i);
      if (GST_VALUE_HOLDS_FRACTION(item))
        better(gst_value_get_fraction_numerator(item), gst_value_get_fraction_denominator(item));
    }
  } else if (GST_VALUE_HOLDS_FRACTION_RANGE(v)) {
    const GValue* top = gst_value_get_fraction_range_max(v);
    better(gst_value_get_fraction_numerator(top), gst_value_get_fraction_denominator(top));
  }
  return *num > 0;
}

// Yields at most one mode for each caps structure, with the largest size and the fastest rate it
// offers. The caps stay the caller's to release, and null caps give an empty list.
std::vector<VideoCaptureMode> ModesFromCaps(GstCaps* caps) {
  std::vector<VideoCaptureMode> modes;
  if (caps == nullptr) return modes;
  for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
    const GstStructure* s = gst_caps_get_structure(caps, i);
    VideoCaptureMode mode;
    mode.mediaType = gst_structure_get_name(s);
    // The string is null when the structure has no format or does not hold it as a single string.
    // The mode's format then stays empty, and NativeCaps leaves the field out of its request.
    const char* format = gst_structure_get_string(s, "format");
    if (format != nullptr) mode.format = format;
    if (!ReadIntField(s, "width", &mode.width, &mode.minWidth, &mode.maxWidth)) continue;
    if (!ReadIntField(s, "height", &mode.height, &mode.minHeight, &mode.maxHeight)) continue;
    // A range in either direction sets a step of one pixel for both.
    if (mode.minWidth != 0 || mode.minHeight != 0) mode.granularityX = mode.granularityY = 1;
    if (!ReadRate(s, &mode.rateNumerator, &mode.rateDenominator)) continue;
    modes.push_back(mode);
  }
  return modes;
}

// Owns one reference to the pipeline and one to the sink, both handed over by OpenStream. The
// callback and user pointer are only borrowed, so they must stay valid until Stop has returned.
class GstCaptureStream : public VideoCaptureStream {
 public:
  GstCaptureStream(GstElement* pipeline, GstElement* sink, VideoSampleCallback callback,
                   void* user)
      : pipeline_(pipeline), sink_(sink), callback_(callback), user_(user) {
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &GstCaptureStream::OnSample;
    // The sink keeps the bare this pointer, which is why the destructor has to stop the pipeline
    // before anything else goes away.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink_), &callbacks, this, nullptr);
  }
  ~GstCaptureStream() override {
    // Stopping comes first: the streaming thread may still be inside OnSample using this object,
    // and an element has to be in the null state before its last reference is dropped.
    Stop();
    gst_object_unref(sink_);
    gst_object_unref(pipeline_);
  }
  bool Run(uint32_t waitMs) override {
    // The change usually completes on other threads. Success is reported at once, and so is
    // NO_PREROLL, the answer of live sources, which make no data while paused. For a change still
    // under way, the code below waits up to waitMs.
    GstStateChangeReturn r = gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    if (r == GST_STATE_CHANGE_FAILURE) return false;
    if (r == GST_STATE_CHANGE_SUCCESS || r == GST_STATE_CHANGE_NO_PREROLL) return true;
    GstState state = GST_STATE_NULL;
    r = gst_element_get_state(pipeline_, &state, nullptr, GstClockTime(waitMs) * GST_MSECOND);
    // A wait that times out is not a failure code, so the state reached has to be checked as well.
    // After a false result the pipeline stays where it got to until Stop or the destructor takes
    // it down.
    return r != GST_STATE_CHANGE_FAILURE && state == GST_STATE_PLAYING;
  }
  void Stop() override {
    // Going to the null state joins the streaming thread.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    // Waits at most ten seconds for the change to finish. Stop must not be called from the sample
    // callback: that runs on the streaming thread, which would then be waiting for itself.
    gst_element_get_state(pipeline_, nullptr, nullptr, 10 * GST_SECOND);
  }

 private:
  // Runs on the streaming thread for each new sample. It returns OK even when a sample cannot be
  // used, so one bad picture is skipped and the stream goes on.
  static GstFlowReturn OnSample(GstAppSink* sink, gpointer self) {
    auto* stream = static_cast<GstCaptureStream*>(self);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (sample == nullptr) return GST_FLOW_OK;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstCaps* caps = gst_sample_get_caps(sample);
    GstMapInfo map;
    if (buffer != nullptr && caps != nullptr && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      const GstStructure* s = gst_caps_get_structure(caps, 0);
      VideoSample picture;
      // The size comes from the sample's own caps. A missing field leaves the picture's 0 in
      // place, and the check before the callback then drops the picture.
      gst_structure_get_int(s, "width", &picture.width);
      gst_structure_get_int(s, "height", &picture.height);
      // Rows are padded to a multiple of four bytes: a width of 322 gives 966 bytes of pixels and
      // (966 + 3) & ~3 = 968 bytes of stride.
      picture.stride = (picture.width * 3 + 3) & ~3;  // GStreamer's row alignment
      // The data points into the mapped buffer, which is unmapped right after the callback. A
      // receiver that wants to keep the picture has to copy it.
      picture.data = map.data;
      picture.size = map.size;
      if (picture.width > 0 && picture.height > 0) stream->callback_(stream->user_, picture);
      gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
  }

  GstElement* pipeline_;
  GstElement* sink_;
  VideoSampleCallback callback_;
  void* user_;
};

// Null when the plugin providing the factory is not installed. The new element has a floating
// reference, which the pipeline takes over when the element is added.
GstElement* MakeElement(const char* factory) { return gst_element_factory_make(factory, nullptr); }

// Pins the source to exactly this mode; without the filter, negotiation could settle on another
// size or rate and leave the scaler to hide it. The caller owns the returned caps.
GstCaps* NativeCaps(const VideoCaptureMode& mode) {
  GstCaps* caps = gst_caps_new_simple(mode.mediaType.c_str(), "width", G_TYPE_INT, mode.width,
                                      "height", G_TYPE_INT, mode.height, "framerate",
                                      GST_TYPE_FRACTION, mode.rateNumerator,
                                      mode.rateDenominator, nullptr);
  if (!mode.format.empty())
    gst_caps_set_simple(caps, "format", G_TYPE_STRING, mode.format.c_str(), nullptr);
  return caps;
}

// One mutex guards the device list, and callers address devices by position in it. A Refresh can
// change what a position means, while streams already open keep their own pipeline and are not
// affected.
class GstCaptureBackend : public VideoCaptureBackend {
 public:
  ~GstCaptureBackend() override { Clear(); }

  int Refresh() override {
    std::lock_guard<std::mutex> hold(lock_);
    Clear();
    const char* test = std::getenv("VXM_TEST_CAMERAS");
    // The variable being set is enough to leave out the machine's devices: an empty value gives an
    // empty list. This path does not initialise GStreamer, so OpenStream does it for itself.
    if (test != nullptr) {
      devices_ = ParseTestDevices(test);
      return int(devices_.size());
    }
    InitialiseGstreamerOnce();
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
    if (gst_device_monitor_start(monitor)) {
      GList* list = gst_device_monitor_get_devices(monitor);
      for (GList* item = list; item != nullptr; item = item->next) {
        DeviceEntry entry;
        entry.device = GST_DEVICE(item->data);  // the list's reference moves here
        gchar* name = gst_device_get_display_name(entry.device);
        entry.name = name != nullptr ? name : "";
        g_free(name);
        GstCaps* caps = gst_device_get_caps(entry.device);
        entry.modes = ModesFromCaps(caps);
        if (caps != nullptr) gst_caps_unref(caps);
        devices_.push_back(std::move(entry));
      }
      // Frees only the list's links, since each device's reference now belongs to its entry.
      g_list_free(list);
      gst_device_monitor_stop(monitor);
    }
    gst_object_unref(monitor);
    return int(devices_.size());
  }

  int DeviceCount() override {
    std::lock_guard<std::mutex> hold(lock_);
    return int(devices_.size());
  }

  bool Bind(int position) override {
    std::lock_guard<std::mutex> hold(lock_);
    if (position < 0 || size_t(position) >= devices_.size()) return false;
    const DeviceEntry& d = devices_[size_t(position)];
    // A test device binds when it has a name; an entry such as "=ball" has none.
    if (d.device == nullptr) return !d.name.empty();
    GstElement* source = gst_device_create_element(d.device, nullptr);
    if (source == nullptr) return false;
    // The element was made only to see whether it can be. Its reference is floating, so it is sunk
    // first and then released, which destroys it.
    gst_object_unref(gst_object_ref_sink(source));
    return true;
  }

  bool FriendlyName(int position, std::string* name) override {
    std::lock_guard<std::mutex> hold(lock_);
    if (position < 0 || size_t(position) >= devices_.size()) return false;
    *name = devices_[size_t(position)].name;
    return true;
  }

  bool Modes(int position, std::vector<VideoCaptureMode>* modes) override {
    std::lock_guard<std::mutex> hold(lock_);
    if (position < 0 || size_t(position) >= devices_.size()) return false;
    *modes = devices_[size_t(position)].modes;
    return true;
  }

  VideoCaptureStream* OpenStream(int position, const VideoCaptureMode& mode, int32_t width,
                                 int32_t height, VideoSampleCallback callback,
                                 void* user) override {
    if (width < 1 || height < 1 || callback == nullptr) return nullptr;
    GstElement* source = nullptr;
    {
      // The lock covers only the lookup and the making of the source. The rest of the pipeline is
      // built without it, so other calls need not wait for that.
      std::lock_guard<std::mutex> hold(lock_);
      if (position < 0 || size_t(position) >= devices_.size()) return nullptr;
      InitialiseGstreamerOnce();
      const DeviceEntry& d = devices_[size_t(position)];
      if (d.device != nullptr) {
        source = gst_device_create_element(d.device, nullptr);
      } else {
        source = MakeElement("videotestsrc");
        if (source != nullptr)
          gst_util_set_object_arg(G_OBJECT(source), "pattern", d.testPattern.c_str());
        // A live test source paces its pictures by the clock. The sink below does not synchronise,
        // so otherwise the pictures would come as fast as they could be drawn.
        if (source != nullptr) g_object_set(source, "is-live", TRUE, nullptr);
      }
    }
    if (source == nullptr) return nullptr;
    // The decoder of a compressed native mode; raw modes go straight on.
    const char* decoderName = nullptr;
    if (mode.mediaType == "image/jpeg") decoderName = "jpegdec";
    if (mode.IsDv()) decoderName = "dvdec";
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* native = MakeElement("capsfilter");
    GstElement* decoder = decoderName != nullptr ? MakeElement(decoderName) : nullptr;
    GstElement* convert = MakeElement("videoconvert");
    GstElement* scale = MakeElement("videoscale");
    GstElement* output = MakeElement("capsfilter");
    GstElement* sink = MakeElement("appsink");
    bool made = pipeline != nullptr && native != nullptr && convert != nullptr &&
                scale != nullptr && output != nullptr && sink != nullptr &&
                (decoderName == nullptr || decoder != nullptr);
    if (!made) {
      // Nothing has been added to the pipeline yet, so each element still has its own floating
      // reference and must be released separately.
      for (GstElement* e : {source, native, decoder, convert, scale, output, sink, pipeline})
        if (e != nullptr) gst_object_unref(gst_object_ref_sink(e));
      return nullptr;
    }
    // Nobody reads the pipeline's messages: they are dropped as they come
    // instead of piling up while the camera runs.
    if (GstBus* bus = gst_element_get_bus(pipeline)) {
      gst_bus_set_flushing(bus, TRUE);
      gst_object_unref(bus);
    }
    GstCaps* nativeCaps = NativeCaps(mode);
    g_object_set(native, "caps", nativeCaps, nullptr);
    gst_caps_unref(nativeCaps);
    GstCaps* outputCaps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGR",
                                              "width", G_TYPE_INT, width, "height", G_TYPE_INT,
                                              height, nullptr);
    g_object_set(output, "caps", outputCaps, nullptr);
    gst_caps_unref(outputCaps);
    // The sink hands every sample over at once and keeps none of its own.
    g_object_set(sink, "sync", FALSE, "max-buffers", 1, "drop", TRUE, nullptr);
    // The pipeline takes over the floating reference when the sink is added. This extra one is for
    // the stream, and each failure path below has to give it back.
    gst_object_ref(sink);
    // Elements must share a bin before they can be linked. The decoder is added separately because
    // the argument list ends at its first null, and a raw mode has no decoder.
    gst_bin_add_many(GST_BIN(pipeline), source, native, convert, scale, output, sink, nullptr);
    bool linked;
    if (decoder != nullptr) {
      gst_bin_add(GST_BIN(pipeline), decoder);
      linked = gst_element_link_many(source, native, decoder, convert, scale, output, sink,
                                     nullptr);
    } else {
      linked = gst_element_link_many(source, native, convert, scale, output, sink, nullptr);
    }
    if (!linked) {
      gst_object_unref(sink);
      // Releasing the pipeline also releases the elements it now holds.
      gst_object_unref(pipeline);
      return nullptr;
    }
    auto* stream = new (std::nothrow) GstCaptureStream(pipeline, sink, callback, user);
    if (stream == nullptr) {
      gst_object_unref(sink);
      gst_object_unref(pipeline);
    }
    // The stream is not running yet: the caller starts it with Run and deletes it when done.
    return stream;
  }

 private:
  // Takes no lock itself, because Refresh calls it with the non-recursive mutex already held.
  void Clear() {
    for (DeviceEntry& d : devices_)
      if (d.device != nullptr) gst_object_unref(d.device);
    devices_.clear();
  }

  std::mutex lock_;
  std::vector<DeviceEntry> devices_;
};

}  // namespace

VideoCaptureBackend* GetVideoCaptureBackend() {
  // Created on first use and not deleted, so no destructor runs against GStreamer while the
  // process is shutting down.
  static GstCaptureBackend* backend = new GstCaptureBackend();
  return backend;
}

}  // namespace vxm
