#include "recording/live/live_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "sdk/sdk_header.h"
#include "sdk/var_header.h"

namespace revaz::recording {
namespace {

using namespace std::chrono_literals;
using platform::OsError;
using platform::OsHandle;
using platform::SharedView;
using platform::WaitResult;
using sdk::SdkHeader;
using TimePoint = std::chrono::steady_clock::time_point;

const OsError kNotFound{0x80070002, "The system cannot find the file specified."};
const OsError kDenied{0x80070005, "Access is denied."};

constexpr int32_t kVarsAt = 256;
constexpr int32_t kSessionAt = 2048;
constexpr int32_t kSessionRoom = 1024;
constexpr int32_t kSlotsAt = 4096;
constexpr int32_t kSlotRoom = 256;

// The byte i of the sample published for tick t, so that every frame shows which tick it holds.
std::vector<uint8_t> sample_bytes(int32_t tick, int32_t len) {
  std::vector<uint8_t> bytes(static_cast<size_t>(len));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(tick * 31 + static_cast<int32_t>(i));
  return bytes;
}

// The simulator's side of the shared memory and the passing of time, played from a script. Each
// wait for the data-valid event takes the next step of the script: a step may publish a tick or
// change the header, and says whether the event was signalled. Signalled waits take 16 ms,
// timed-out ones the whole 200 ms. When the script runs out the stop flag is set, so a test can
// read every event the source gives for its script and then sees the stream end.
class ScriptedSimulator : public platform::SharedMemoryOs {
 public:
  ScriptedSimulator() {
    memory.assign(8192, 0);
    header.ver = 2;
    header.status = 1;
    header.tickRate = 60;
    header.sessionInfoUpdate = 1;
    header.sessionInfoLen = kSessionRoom;
    header.sessionInfoOffset = kSessionAt;
    header.numVars = 3;
    header.varHeaderOffset = kVarsAt;
    header.numBuf = 3;
    header.bufLen = 16;
    write_vars(8);
    set_session("WeekendInfo:\n TrackName: monza\n");
    put_header();
  }

  LiveSystem system() {
    LiveSystem s;
    s.memory = this;
    s.now = [this] { return now; };
    s.sleep = [this](std::chrono::nanoseconds d) {
      slept.push_back(d);
      now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(d);
      if (on_sleep) on_sleep();
    };
    return s;
  }

  // --- what the simulator publishes
  void put_header() {
    auto bytes = header.to_bytes();
    std::memcpy(memory.data(), bytes.data(), bytes.size());
  }
  void write_vars(int count, int32_t at = kVarsAt) {
    for (int i = 0; i < count; ++i) {
      sdk::VarHeader var{sdk::VarType::Float, static_cast<uint64_t>(4 * i), 1, false, "V" + std::to_string(i), "", ""};
      std::memcpy(memory.data() + at + i * 144, var.to_bytes().data(), 144);
    }
  }
  void set_session(const std::string& text, int32_t at = kSessionAt) {
    std::memset(memory.data() + at, 0, kSessionRoom);
    std::memcpy(memory.data() + at, text.data(), text.size());
  }
  // The sample of tick t into every slot in use, then the ticks: whatever it held before, the
  // newest sample is now tick t's, also when t went back (a replay jumped).
  void publish(int32_t tick) {
    const int32_t slots = header.numBuf > 0 ? header.numBuf : 1;
    for (int32_t k = 0; k < slots; ++k) {
      const int32_t offset = kSlotsAt + kSlotRoom * k;
      auto bytes = sample_bytes(tick, header.bufLen);
      // A slot that runs past the memory is published cut short; the reader must refuse it.
      size_t fits = std::min(bytes.size(), memory.size() - static_cast<size_t>(offset));
      std::memcpy(memory.data() + offset, bytes.data(), fits);
      header.varBuf[static_cast<size_t>(k)] = {tick, offset};
    }
    put_header();
  }

  // --- script steps
  void tick(int32_t t) {
    script.push_back([this, t] {
      publish(t);
      return WaitResult::Signalled;
    });
  }
  void ticks(std::initializer_list<int32_t> ts) {
    for (int32_t t : ts) tick(t);
  }
  void signal() {
    script.push_back([] { return WaitResult::Signalled; });
  }
  void timeout(int n = 1) {
    for (int i = 0; i < n; ++i) script.push_back([] { return WaitResult::TimedOut; });
  }
  // Changes the header (then rewrites it) before the step's wait returns.
  void change(std::function<void(SdkHeader&)> edit, WaitResult result = WaitResult::Signalled) {
    script.push_back([this, edit, result] {
      edit(header);
      put_header();
      return result;
    });
  }
  void step(std::function<WaitResult()> action) { script.push_back(std::move(action)); }

  // --- the operating system's calls
  platform::Expected<OsHandle, OsError> open_mapping(std::string_view) override {
    log.push_back("open");
    if (open_error) return platform::unexpected(*open_error);
    if (!running) return platform::unexpected(kNotFound);
    return OsHandle{11};
  }
  platform::Expected<SharedView, OsError> map_view(OsHandle) override {
    return SharedView{memory.data(), memory.size()};
  }
  uint64_t region_size(const SharedView&) override { return memory.size(); }
  platform::Expected<OsHandle, OsError> open_event(std::string_view) override { return OsHandle{22}; }
  WaitResult wait(OsHandle, uint32_t milliseconds) override {
    waits_ms.push_back(milliseconds);
    WaitResult result = WaitResult::TimedOut;
    if (script.empty()) {
      if (stop) stop->store(true);
    } else {
      auto action = std::move(script.front());
      script.pop_front();
      result = action();
    }
    now += result == WaitResult::Signalled ? 16ms : std::chrono::milliseconds(milliseconds);
    return result;
  }
  void copy(const SharedView& view, uint64_t offset, std::span<uint8_t> out) override {
    if (!out.empty()) std::memcpy(out.data(), view.data + offset, out.size());
    if (after_copy) after_copy(offset, out.size());
  }
  int32_t load_i32_acquire(const SharedView& view, uint64_t offset) override {
    int32_t v;
    std::memcpy(&v, view.data + offset, 4);
    return v;
  }
  void unmap_view(const SharedView&) override {}
  void close_event(OsHandle) override {}
  void close_mapping(OsHandle) override { log.push_back("close"); }

  std::vector<uint8_t> memory;
  SdkHeader header;
  bool running = true;
  std::optional<OsError> open_error;
  std::deque<std::function<WaitResult()>> script;
  StopFlag stop;
  TimePoint now = TimePoint(1h);
  std::vector<std::chrono::nanoseconds> slept;
  std::function<void()> on_sleep;
  std::vector<uint32_t> waits_ms;
  std::function<void(uint64_t offset, size_t len)> after_copy;
  std::vector<std::string> log;  // opens and closes of the mapping
};

std::string describe(const StreamEvent& event) {
  if (const auto* l = event.get_if<StreamEvent::Layout>()) {
    return "layout " + std::to_string(l->layout->vars().size()) + " vars " + std::to_string(l->layout->sample_len()) +
           " bytes " + std::to_string(l->layout->tick_rate()) + " Hz";
  }
  if (const auto* s = event.get_if<StreamEvent::SessionInfo>()) return "session " + std::to_string(s->update);
  if (const auto* f = event.get_if<StreamEvent::Frame>()) return "frame " + std::to_string(f->tick);
  return "disconnected";
}

// A source over the scripted simulator, with a stop flag the script sets when it runs out.
struct Harness {
  explicit Harness(uint32_t rate = 60) : source(LiveSource::make(rate, sim.system())) {
    sim.stop = std::make_shared<std::atomic<bool>>(false);
    source = std::move(source).with_stop_flag(sim.stop);
  }
  // Every event up to the end of the stream; an error is shown and ends the list.
  std::vector<std::string> events() {
    std::vector<std::string> out;
    for (int guard = 0; guard < 1000; ++guard) {
      auto next = source.next_event();
      if (!next) {
        out.push_back("error " + next.error().debug());
        return out;
      }
      if (!next->has_value()) return out;
      if (const auto* f = (*next)->get_if<StreamEvent::Frame>()) frames.push_back(f->sample);
      out.push_back(describe(**next));
    }
    ADD_FAILURE() << "the stream did not end";
    return out;
  }
  // Only the frames' ticks.
  std::vector<uint32_t> frame_ticks() {
    std::vector<uint32_t> ticks;
    for (const auto& e : events()) {
      if (e.rfind("frame ", 0) == 0) ticks.push_back(static_cast<uint32_t>(std::stoul(e.substr(6))));
    }
    return ticks;
  }

  ScriptedSimulator sim;
  LiveSource source;
  std::vector<ByteBlock> frames;
};

TEST(LiveSource, FirstPassGivesLayoutSessionTextAndFrameInOrder) {
  Harness h;
  h.sim.tick(100);
  std::vector<std::string> expected = {"layout 3 vars 16 bytes 60 Hz", "session 1", "frame 100"};
  EXPECT_EQ(h.events(), expected);
  EXPECT_EQ(h.sim.waits_ms.front(), 200u);
  ASSERT_EQ(h.frames.size(), 1u);
  EXPECT_EQ(std::vector<uint8_t>(h.frames[0].bytes().begin(), h.frames[0].bytes().end()), sample_bytes(100, 16));
}

TEST(LiveSource, LayoutAndSessionTextCarryWhatThePublisherWrote) {
  ScriptedSimulator sim;
  sim.set_session("WeekendInfo:\n TrackName: N\xfcrburgring\n");  // not UTF-8: read as Windows-1252
  sim.tick(7);
  LiveSource source = LiveSource::make(60, sim.system());
  auto layout = source.next_event();
  ASSERT_TRUE(layout && layout->has_value());
  const auto* l = (*layout)->get_if<StreamEvent::Layout>();
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->layout->vars().size(), 3u);
  EXPECT_EQ(l->layout->vars()[2].name, "V2");
  EXPECT_EQ(l->layout->vars()[2].offset, 8u);
  auto session = source.next_event();
  ASSERT_TRUE(session && session->has_value());
  const auto* s = (*session)->get_if<StreamEvent::SessionInfo>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(*s->text, "WeekendInfo:\n TrackName: N\xc3\xbcrburgring\n");
}

TEST(LiveSource, ThinsToTheChosenRate) {
  struct Case {
    int32_t tick_rate;
    uint32_t rate;
    std::vector<int32_t> ticks;
    std::vector<uint32_t> frames;
  };
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const Case cases[] = {
      {60, 10, {100, 103, 106, 111, 112}, {100, 106, 112}},      // step 6
      {60, 60, {5, 5, 6, 7, 7}, {5, 6, 7}},                      // a repeated tick only once
      {60, 30, {1, 2, 3, 4, 5}, {1, 3, 5}},                      // step 2
      {60, 7, {0, 7, 8, 15, 16}, {0, 8, 16}},                    // step 8
      {60, 1, {0, 59, 60, 119, 120}, {0, 60, 120}},              // step 60
      {60, 0, {0, 59, 60}, {0, 60}},                             // rate 0 samples at 1 Hz
      {60, 200, {1, 2, 3}, {1, 2, 3}},                           // rate 200 samples at 60 Hz
      {0, 10, {1, 1, 2, 3}, {1, 2, 3}},                          // tickRate 0: step 1
      {1, 1, {1, 2, 2, 3}, {1, 2, 3}},
      {-60, 1, {1, 2}, {1, 2}},
      {60, 10, {100, 106, 50, 53, 56}, {100, 106, 50, 56}},      // backwards: at once, the new reference
      {60, 10, {kMax - 1, kMin, kMin + 3}, {kMax - 1, 2147483648u}},  // a wrapped counter goes back
      {60, 10, {-2000000000, 2000000000}, {2294967296u, 2000000000}},  // far apart: no overflow
      {60, 10, {-7, -1, 0}, {4294967289u, 4294967295u}},
  };
  for (const auto& c : cases) {
    Harness h(c.rate);
    h.sim.header.tickRate = c.tick_rate;
    h.sim.put_header();
    for (int32_t t : c.ticks) h.sim.tick(t);
    EXPECT_EQ(h.frame_ticks(), c.frames) << "tickRate " << c.tick_rate << ", rate " << c.rate;
  }
  EXPECT_EQ(LiveSource::make(0).rate(), 1u);
  EXPECT_EQ(LiveSource::make(200).rate(), 60u);
  EXPECT_EQ(LiveSource::make(25).rate(), 25u);
}

TEST(LiveSource, FramesAreCopiesThatOutliveLaterReadsAndTheSource) {
  std::vector<ByteBlock> frames;
  {
    Harness h;
    h.sim.ticks({1, 2, 3});
    h.events();
    frames = h.frames;
  }
  ASSERT_EQ(frames.size(), 3u);
  for (int32_t t = 1; t <= 3; ++t) {
    auto bytes = frames[static_cast<size_t>(t - 1)].bytes();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), sample_bytes(t, 16)) << "tick " << t;
  }
  EXPECT_FALSE(frames[0].shares_storage_with(frames[1]));
}

TEST(LiveSource, OnlyTheLayoutFieldsMakeANewLayout) {
  struct Case {
    const char* what;
    std::function<void(ScriptedSimulator&)> edit;
    std::vector<std::string> after;  // events after the first pass's layout, session 1, frame 10
  };
  const Case cases[] = {
      {"numBuf only", [](ScriptedSimulator& s) { s.header.numBuf = 2; }, {}},
      {"session-text offset only",
       [](ScriptedSimulator& s) {
         s.set_session("WeekendInfo:\n TrackName: monza\n", kSessionAt + kSessionRoom);
         s.header.sessionInfoOffset = kSessionAt + kSessionRoom;
       },
       {}},
      {"version only", [](ScriptedSimulator& s) { s.header.ver = 3; }, {}},
      // A new layout: its session text again (same counter) and a frame that is not thinned.
      {"bufLen", [](ScriptedSimulator& s) { s.header.bufLen = 24; },
       {"layout 3 vars 24 bytes 60 Hz", "session 1", "frame 11"}},
      {"numVars", [](ScriptedSimulator& s) { s.header.numVars = 5; },
       {"layout 5 vars 16 bytes 60 Hz", "session 1", "frame 11"}},
      {"descriptor offset",
       [](ScriptedSimulator& s) {
         s.write_vars(2, 1536);
         s.header.numVars = 2;
         s.header.varHeaderOffset = 1536;
       },
       {"layout 2 vars 16 bytes 60 Hz", "session 1", "frame 11"}},
      {"tickRate", [](ScriptedSimulator& s) { s.header.tickRate = 360; },
       {"layout 3 vars 16 bytes 360 Hz", "session 1", "frame 11"}},
  };
  for (const auto& c : cases) {
    Harness h(10);  // step 6: tick 11 would be thinned away under the old layout
    h.sim.tick(10);
    h.sim.step([&] {
      c.edit(h.sim);
      h.sim.publish(11);
      return WaitResult::Signalled;
    });
    std::vector<std::string> expected = {"layout 3 vars 16 bytes 60 Hz", "session 1", "frame 10"};
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(h.events(), expected) << c.what;
  }
}

TEST(LiveSource, SessionTextOnEveryNewCounter) {
  Harness h;
  h.sim.tick(1);
  h.sim.step([&] {
    h.sim.set_session("WeekendInfo:\n TrackName: spa\n");
    h.sim.header.sessionInfoUpdate = 2;
    h.sim.publish(2);
    return WaitResult::Signalled;
  });
  h.sim.tick(3);
  h.sim.change([](SdkHeader& hd) { hd.sessionInfoUpdate = -1; });  // the counter's 32 bits, unsigned
  std::vector<std::string> expected = {"layout 3 vars 16 bytes 60 Hz", "session 1", "frame 1", "session 2",
                                       "frame 2", "frame 3", "session 4294967295"};
  EXPECT_EQ(h.events(), expected);
}

TEST(LiveSource, OneDisconnectionPerLossAndAFullRestartAfterIt) {
  struct Case {
    const char* what;
    WaitResult pass;  // the pass that first sees the bit clear
  };
  for (const Case& c : {Case{"signalled", WaitResult::Signalled}, Case{"timed out", WaitResult::TimedOut}}) {
    Harness h(10);
    h.sim.ticks({100, 101});
    h.sim.change([](SdkHeader& hd) { hd.status = 0; }, c.pass);
    h.sim.signal();
    h.sim.timeout();
    h.sim.signal();
    h.sim.step([&] {
      h.sim.header.status = 1;
      h.sim.publish(102);  // within the thinning step of 100, yet sent: the reference was forgotten
      return WaitResult::Signalled;
    });
    std::vector<std::string> expected = {"layout 3 vars 16 bytes 60 Hz", "session 1", "frame 100", "disconnected",
                                         "layout 3 vars 16 bytes 60 Hz", "session 1", "frame 102"};
    EXPECT_EQ(h.events(), expected) << c.what;
  }
}

TEST(LiveSource, ASimulatorNeverSeenPublishingGivesNoDisconnection) {
  Harness h;
  h.sim.header.status = 0;
  h.sim.put_header();
  h.sim.signal();
  h.sim.timeout();
  h.sim.step([&] {
    h.sim.header.status = 1;
    h.sim.publish(5);
    return WaitResult::Signalled;
  });
  std::vector<std::string> expected = {"layout 3 vars 16 bytes 60 Hz", "session 1", "frame 5"};
  EXPECT_EQ(h.events(), expected);
}

TEST(LiveSource, NotRunningRetriesEverySecondUntilTheSimulatorStarts) {
  Harness h;
  h.sim.running = false;
  int sleeps = 0;
  h.sim.on_sleep = [&] {
    if (++sleeps == 3) h.sim.running = true;
  };
  h.sim.tick(42);
  std::vector<std::string> expected = {"layout 3 vars 16 bytes 60 Hz", "session 1", "frame 42"};
  EXPECT_EQ(h.events(), expected);
  EXPECT_EQ(h.sim.slept, std::vector<std::chrono::nanoseconds>(3, 1s));
  EXPECT_EQ(std::count(h.sim.log.begin(), h.sim.log.end(), "open"), 4);
}

TEST(LiveSource, StopIsSeenAfterTheRetrySleepWhileClosed) {
  ScriptedSimulator sim;
  sim.running = false;
  auto stop = std::make_shared<std::atomic<bool>>(false);
  sim.on_sleep = [&] { stop->store(true); };
  LiveSource source = LiveSource::make(60, sim.system()).with_stop_flag(stop);
  auto next = source.next_event();
  ASSERT_TRUE(next);
  EXPECT_FALSE(next->has_value());
  EXPECT_EQ(sim.slept.size(), 1u);
}

TEST(LiveSource, MoreThanFiveSilentSecondsReopenAndKeepWhatWasSent) {
  struct Case {
    int timeouts;   // 200 ms each, after the last signal
    bool reopened;
  };
  // The signal itself takes 16 ms: 25 timeouts end 5.000 s after it, 26 after 5.2 s.
  for (const Case& c : {Case{25, false}, Case{26, true}}) {
    Harness h(10);
    h.sim.tick(100);
    h.sim.timeout(c.timeouts);
    h.sim.tick(103);  // thinned against 100 either way: the reference survives a reopening
    h.sim.tick(106);
    std::vector<std::string> expected = {"layout 3 vars 16 bytes 60 Hz", "session 1", "frame 100", "frame 106"};
    EXPECT_EQ(h.events(), expected) << c.timeouts;
    std::vector<std::string> log = {"open"};
    if (c.reopened) log.insert(log.end(), {"close", "open"});
    log.push_back("close");  // the source's release
    h.source = LiveSource::make(1, h.sim.system());
    EXPECT_EQ(h.sim.log, log) << c.timeouts;
  }
}

TEST(LiveSource, SilenceCountsFromTheOpeningWhenNoSignalCameYet) {
  Harness h;
  h.sim.timeout(26);
  h.events();
  EXPECT_EQ(h.sim.log, (std::vector<std::string>{"open", "close", "open"}));
}

TEST(LiveSource, AfterASilenceAStillPublishingSimulatorIsStillConnected) {
  // The reopened connection sees the bit clear: the earlier publishing counts, so the
  // disconnection is reported.
  Harness h;
  h.sim.tick(1);
  h.sim.timeout(26);
  h.sim.change([](SdkHeader& hd) { hd.status = 0; });
  std::vector<std::string> expected = {"layout 3 vars 16 bytes 60 Hz", "session 1", "frame 1", "disconnected"};
  EXPECT_EQ(h.events(), expected);
  EXPECT_EQ(std::count(h.sim.log.begin(), h.sim.log.end(), "open"), 2);
}

TEST(LiveSource, QueuedEventsComeOutBeforeTheStop) {
  Harness h;
  h.sim.step([&] {
    h.sim.publish(9);
    h.sim.stop->store(true);  // pressed while the pass finds three events
    return WaitResult::Signalled;
  });
  std::vector<std::string> got;
  for (int i = 0; i < 3; ++i) {
    auto next = h.source.next_event();
    ASSERT_TRUE(next && next->has_value()) << i;
    got.push_back(describe(**next));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"layout 3 vars 16 bytes 60 Hz", "session 1", "frame 9"}));
  for (int i = 0; i < 3; ++i) {
    auto next = h.source.next_event();
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->has_value());
  }
  EXPECT_EQ(h.sim.waits_ms.size(), 1u) << "nothing read after the stop";
}

TEST(LiveSource, OnlyTheLastAttachedStopFlagCounts) {
  ScriptedSimulator sim;
  auto first = std::make_shared<std::atomic<bool>>(true);
  auto second = std::make_shared<std::atomic<bool>>(false);
  sim.stop = second;
  sim.tick(1);
  LiveSource source = LiveSource::make(60, sim.system()).with_stop_flag(first).with_stop_flag(second);
  auto next = source.next_event();
  ASSERT_TRUE(next && next->has_value()) << "the first flag, already set, was consulted";
  EXPECT_EQ((*next)->kind(), StreamEvent::Kind::Layout);
}

TEST(LiveSource, ErrorsEndTheCallAndLeaveTheSourceUsable) {
  // The session-text area runs past the memory: the layout found in the same pass stays queued,
  // the connection stays open, and once the header is mended the source carries on.
  Harness h;
  h.sim.header.sessionInfoLen = 100000;
  h.sim.put_header();
  h.sim.tick(1);
  auto next = h.source.next_event();
  ASSERT_FALSE(next);
  EXPECT_EQ(next.error().debug(), "Sdk(TooShort { needed: 102048, got: 8192 })");
  EXPECT_EQ(next.error().message(), "buffer too short: need 102048 bytes, got 8192");
  next = h.source.next_event();
  ASSERT_TRUE(next && next->has_value());
  EXPECT_EQ(describe(**next), "layout 3 vars 16 bytes 60 Hz");

  h.sim.change([](SdkHeader& hd) { hd.sessionInfoLen = kSessionRoom; });
  std::vector<std::string> expected = {"session 1", "frame 1"};
  EXPECT_EQ(h.events(), expected);
  EXPECT_EQ(h.sim.log, std::vector<std::string>{"open"});
}

TEST(LiveSource, FailuresOfEachReadAreSdkErrors) {
  struct Case {
    const char* what;
    std::function<void(ScriptedSimulator&)> setup;
    const char* error;
  };
  const Case cases[] = {
      {"mapping refused", [](ScriptedSimulator& s) { s.open_error = kDenied; },
       "Sdk(Windows(Error { code: HRESULT(0x80070005), message: \"Access is denied.\" }))"},
      {"bad header", [](ScriptedSimulator& s) { s.header.numBuf = 5; s.put_header(); s.signal(); },
       "Sdk(InvalidField { field: \"numBuf\", value: 5 })"},
      {"bad header on a timeout", [](ScriptedSimulator& s) { s.header.numVars = -1; s.put_header(); s.timeout(); },
       "Sdk(InvalidField { field: \"numVars\", value: -1 })"},
      {"descriptors past the end", [](ScriptedSimulator& s) { s.header.numVars = 60; s.put_header(); s.signal(); },
       "Sdk(TooShort { needed: 8896, got: 8192 })"},
      {"sample past the end", [](ScriptedSimulator& s) { s.header.bufLen = 4000; s.tick(1); },
       "Sdk(TooShort { needed: 8608, got: 8192 })"},
  };
  for (const auto& c : cases) {
    ScriptedSimulator sim;
    c.setup(sim);
    LiveSource source = LiveSource::make(60, sim.system());
    NextEvent next = source.next_event();
    // Events queued before the failure come first.
    while (next && next->has_value()) next = source.next_event();
    ASSERT_FALSE(next) << c.what;
    EXPECT_EQ(next.error().kind, RecordError::Kind::Sdk) << c.what;
    EXPECT_EQ(next.error().debug(), c.error) << c.what;
  }
}

TEST(LiveSource, NoSampleGivesNoFrame) {
  Harness h;
  h.sim.header.numBuf = 0;
  h.sim.put_header();
  h.sim.signal();
  h.sim.step([&] {
    // Three torn copies in a row: the slot's tick changes under every copy.
    h.sim.header.numBuf = 1;
    h.sim.publish(7);
    h.sim.after_copy = [&](uint64_t offset, size_t len) {
      if (offset == kSlotsAt && len == 16) {
        h.sim.header.varBuf[0].tickCount += 1;
        h.sim.put_header();
      }
    };
    return WaitResult::Signalled;
  });
  std::vector<std::string> expected = {"layout 3 vars 16 bytes 60 Hz", "session 1"};
  EXPECT_EQ(h.events(), expected);
}

TEST(LiveSource, ASampleOfALayoutChangedBetweenTwoReadsIsDroppedAndTheNextOneTaken) {
  Harness h;
  bool changed = false;
  h.sim.tick(1);
  h.sim.step([&] {
    h.sim.publish(2);
    // The simulator publishes a longer layout right after the pass read the header, before the
    // copy of the newest sample.
    h.sim.after_copy = [&](uint64_t offset, size_t len) {
      if (!changed && offset == 0 && len == SdkHeader::kSize) {
        changed = true;
        h.sim.header.bufLen = 32;
        h.sim.publish(3);
      }
    };
    return WaitResult::Signalled;
  });
  h.sim.tick(4);
  std::vector<std::string> expected = {"layout 3 vars 16 bytes 60 Hz", "session 1", "frame 1",
                                       "layout 3 vars 32 bytes 60 Hz", "session 1", "frame 4"};
  EXPECT_EQ(h.events(), expected);
  ASSERT_EQ(h.frames.size(), 2u);
  EXPECT_EQ(h.frames[1].size(), 32u);
}

}  // namespace
}  // namespace revaz::recording
