// Parsing and serialising a 1 MB XML document with the XML class's native
// tree, beside libxml2 parsing and writing the same text in the same run.
// bench-links: vxm_builtins vxm_player LibXml2::LibXml2
#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string>
#include <vector>

#include "builtins/data/xml_node.h"
#include "core/memory/gc_root.h"
#include "core/script/script_string.h"
#include "player/player.h"
#include "player/player_globals.h"

namespace vxm {
namespace {

// Records of a catalogue: attributes, text with entities, nested elements.
const std::string& Document() {
  // Built once, on the first call. The size is tested before each record, so the last record runs
  // past 1,048,576 bytes and the true length has to come from size().
  static const std::string text = [] {
    std::string s = "<?xml version=\"1.0\"?><catalog>";
    for (int i = 0; s.size() < (1 << 20); ++i) {
      s += "<book id=\"b" + std::to_string(i) + "\" lang=\"en\"><title>Title &amp; subtitle " + std::to_string(i) +
           "</title><author><first>Ann</first><last>Lee</last></author><price cur=\"EUR\">" +
           std::to_string(i % 97) + ".50</price><note>A &lt;short&gt; note.</note></book>";
    }
    return s + "</catalog>";
  }();
  return text;
}

// A player with two slots that the collector treats as roots: slots[0] holds the source text and
// slots[1] the current document. A pointer kept only in a local variable is not registered here.
struct World {
  PlayerGlobals globals;
  Player* player;
  uintptr_t slots[2] = {};
  GcRoot* root;
  // The player comes first because it supplies the collector, and the root is registered before
  // the string is made, so the string is covered once it is stored. Widening each byte to one
  // 16-bit unit is right only because the document is plain ASCII.
  World() {
    player = new Player(&globals);
    player->Init();
    const std::string& text = Document();
    std::vector<uint16_t> units(text.begin(), text.end());
    root = new GcRoot(player->collector(), slots, sizeof slots);
    slots[0] = reinterpret_cast<uintptr_t>(ScriptString::Make(player->collector(), units.data(), uint32_t(units.size()), false));
  }
  // The root goes first, since it was made with the collector obtained from the player.
  ~World() {
    delete root;
    delete player;
  }
  ScriptString* text() const { return reinterpret_cast<ScriptString*>(slots[0]); }
};

void BM_ParseNative(benchmark::State& state) {
  World world;
  for (auto _ : state) {
    XmlDocument* document = XmlDocument::Make(*world.player);
    // Stored before Parse, so that a collection during parsing still finds the document.
    // Overwriting the slot also drops the previous iteration's tree from the roots.
    world.slots[1] = reinterpret_cast<uintptr_t>(document);
    document->Parse(*world.player, world.text());
    benchmark::DoNotOptimize(document->status);
  }
  // Counted in bytes of the source text, not of its 16-bit copy, so the figure compares directly
  // with libxml2's.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
}
BENCHMARK(BM_ParseNative)->Unit(benchmark::kMillisecond);

void BM_ParseLibxml2(benchmark::State& state) {
  const std::string& text = Document();
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), "bench.xml", nullptr, 0);
    benchmark::DoNotOptimize(doc);
    // Freeing the tree is part of the measured time here, whereas the native benchmark makes no
    // explicit release.
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseLibxml2)->Unit(benchmark::kMillisecond);

void BM_SerializeNative(benchmark::State& state) {
  World world;
  XmlDocument* document = XmlDocument::Make(*world.player);
  world.slots[1] = reinterpret_cast<uintptr_t>(document);
  // Parsing happens once, outside the timing, and the slot keeps the tree rooted for the whole
  // loop.
  document->Parse(*world.player, world.text());
  for (auto _ : state) {
    std::u16string out;
    // Only 128 units are reserved, so growing the output to its full length is measured as well.
    out.reserve(128);
    document->SerializeDocument(*world.player, &out);
    benchmark::DoNotOptimize(out.data());
  }
  // Throughput is based on the input's length rather than the output's, as in the libxml2
  // counterpart, so both divide the same amount of work.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
}
BENCHMARK(BM_SerializeNative)->Unit(benchmark::kMillisecond);

void BM_SerializeLibxml2(benchmark::State& state) {
  const std::string& text = Document();
  xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), "bench.xml", nullptr, 0);
  for (auto _ : state) {
    xmlChar* out = nullptr;
    int size = 0;
    // libxml2 allocates a new buffer on each call and the caller owns it, hence the xmlFree inside
    // the loop.
    xmlDocDumpMemory(doc, &out, &size);
    benchmark::DoNotOptimize(out);
    xmlFree(out);
  }
  xmlFreeDoc(doc);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_SerializeLibxml2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vxm
