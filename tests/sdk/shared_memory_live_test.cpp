// The client against the operating system's shared memory, published by the test simulator
// running in another process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "platform/shared_memory_publisher.h"
#include "sdk/shared_memory_client.h"
#include "support/child_process.h"
#include "support/tool_path.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/test_simulator.h"

namespace revaz::sdk {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Passes every call on, counting what is open, so a test can tell that nothing was left open.
class CountingOs : public platform::SharedMemoryOs {
 public:
  // Holds only a reference; the wrapped object must outlive this one.
  explicit CountingOs(platform::SharedMemoryOs& inner) : inner_(inner) {}
  // Successful opens minus releases; 0 after a failed open means everything opened on the way was
  // released.
  int open = 0;

  platform::Expected<platform::OsHandle, platform::OsError> open_mapping(std::string_view name) override {
    // Only a successful result is counted, since a failed open leaves nothing to release.
    return counted(inner_.open_mapping(name));
  }
  platform::Expected<platform::SharedView, platform::OsError> map_view(platform::OsHandle mapping) override {
    return counted(inner_.map_view(mapping));
  }
  uint64_t region_size(const platform::SharedView& view) override { return inner_.region_size(view); }
  platform::Expected<platform::OsHandle, platform::OsError> open_event(std::string_view name) override {
    return counted(inner_.open_event(name));
  }
  // Waits and reads open nothing and pass through uncounted.
  platform::WaitResult wait(platform::OsHandle event, uint32_t ms) override { return inner_.wait(event, ms); }
  void copy(const platform::SharedView& view, uint64_t offset, std::span<uint8_t> out) override {
    inner_.copy(view, offset, out);
  }
  int32_t load_i32_acquire(const platform::SharedView& view, uint64_t offset) override {
    return inner_.load_i32_acquire(view, offset);
  }
  void unmap_view(const platform::SharedView& view) override {
    // Each release is counted before it is passed on, whatever the inner call does.
    --open;
    inner_.unmap_view(view);
  }
  void close_event(platform::OsHandle event) override {
    --open;
    inner_.close_event(event);
  }
  void close_mapping(platform::OsHandle mapping) override {
    --open;
    inner_.close_mapping(mapping);
  }

 private:
  template <class R>
  R counted(R result) {
    if (result) ++open;
    return result;
  }
  platform::SharedMemoryOs& inner_;
};

// Each test gets a fresh prefix, so its mapping and event names cannot meet those of another test
// or of a real simulator.
class LiveSharedMemory : public ::testing::Test {
 protected:
  void TearDown() override {
    if (sim) {
      // finish waits for the child and reports its success; it runs before removing objects so the
      // simulator no longer holds them.
      EXPECT_TRUE(sim->finish()) << "test_sim failed";
    }
    // Removes any mapping and event left under this prefix, even when a test stopped early.
    platform::SharedMemoryPublisher::remove_leftover(prefix, SharedMemoryClient::kMappingName);
    platform::SharedMemoryPublisher::remove_leftover(prefix, SharedMemoryClient::kEventName);
  }

  // Starts test_sim with these arguments and waits until it publishes.
  void start(std::vector<std::string> args) {
    // test_sim creates this file once it publishes, which is what start waits for, up to 20
    // seconds.
    std::string ready = dir.file("ready");
    args.insert(args.end(), {"--prefix", prefix, "--ready", ready});
    sim = std::make_unique<test::ChildProcess>(test::tool_path("test_sim"), args);
    ASSERT_TRUE(test::wait_for_file(ready, 20s)) << "test_sim did not start";
  }
  // Returns once test_sim has carried out every command sent before.
  void sync() {
    // A new file per call, so a file from an earlier sync cannot answer this one; commands are
    // carried out in order, so this file appears only after all earlier commands.
    std::string done = dir.file("sync" + std::to_string(++syncs));
    sim->send("sync " + done);
    ASSERT_TRUE(test::wait_for_file(done, 20s)) << "test_sim did not answer";
  }
  std::optional<SharedMemoryClient> connect() {
    auto opened = SharedMemoryClient::open(os);
    if (!opened) {
      // ADD_FAILURE does not stop the test, so callers ASSERT_TRUE on the returned optional.
      ADD_FAILURE() << opened.error().message();
      return std::nullopt;
    }
    if (!opened->has_value()) ADD_FAILURE() << "not running";
    return std::move(*opened);
  }

  // Declared before os because os is built from it and members are initialised in declaration
  // order.
  std::string prefix = test::unique_prefix();
  platform::SystemSharedMemory os{prefix};
  test::TempDir dir;
  int syncs = 0;
  // Null until start; TearDown only finishes a simulator that was started.
  std::unique_ptr<test::ChildProcess> sim;
};

TEST_F(LiveSharedMemory, NothingPublishedIsNotRunning) {
  CountingOs counting(os);
  // No simulator was started under this prefix, so there is no mapping to find.
  auto opened = SharedMemoryClient::open(counting);
  ASSERT_TRUE(opened) << opened.error().message();
  EXPECT_FALSE(opened->has_value());
  EXPECT_EQ(counting.open, 0);
}

TEST_F(LiveSharedMemory, MappingWithoutEventIsAnErrorAndLeavesNothingOpen) {
  // --no-event publishes the mapping alone, so open gets past the mapping and view and fails at
  // the event.
  start({"--image", test::data_path("monza-live-memory.bin"), "--hz", "0", "--no-event"});
  CountingOs counting(os);
  auto opened = SharedMemoryClient::open(counting);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().kind, SdkError::Kind::Windows);
  EXPECT_EQ(opened.error().os.code, 0x80070002u);
  EXPECT_EQ(opened.error().message().rfind("windows error: ", 0), 0u) << opened.error().message();
  // Zero open objects shows the mapping and view were both released on the way out.
  EXPECT_EQ(counting.open, 0);
}

TEST_F(LiveSharedMemory, ReadsTheMonzaImage) {
  start({"--image", test::data_path("monza-live-memory.bin"), "--hz", "0"});
  std::vector<uint8_t> file = test::read_data("monza-live-memory.bin");
  std::optional<SharedMemoryClient> client = connect();
  ASSERT_TRUE(client);
  EXPECT_GE(client->size(), file.size());  // exact on Linux, whole pages on Windows

  auto header = client->read_header();
  ASSERT_TRUE(header) << header.error().message();
  // Expected values of the recorded Monza image; --hz 0 keeps the simulator from ticking on its
  // own.
  EXPECT_EQ(header->numVars, 323);
  EXPECT_EQ(header->numBuf, 3);
  EXPECT_EQ(header->bufLen, 8154);
  EXPECT_EQ(header->tickRate, 60);

  auto vars = client->read_var_headers(*header);
  ASSERT_TRUE(vars) << vars.error().message();
  ASSERT_EQ(vars->size(), 323u);
  EXPECT_EQ(vars->front().name, "SessionTime");

  auto text = client->read_session_text(*header);
  ASSERT_TRUE(text) << text.error().message();
  EXPECT_EQ(text->size(), 15146u);
  // The session text is compared with the file's bytes from offset 112, just after the 112-byte
  // header.
  EXPECT_EQ(*text, std::string(file.begin() + 112, file.begin() + 112 + 15146));

  std::vector<uint8_t> sample;
  auto tick = client->read_latest(sample);
  ASSERT_TRUE(tick) << tick.error().message();
  EXPECT_EQ(*tick, 2005);
  // Tick 2005 is held by slot 1.
  EXPECT_EQ(header->varBuf[1].tickCount, 2005);
  auto slot1 = file.begin() + header->varBuf[1].bufOffset;
  // The sample is the 8154 bytes at slot 1's offset in the file.
  EXPECT_TRUE(sample == std::vector<uint8_t>(slot1, slot1 + 8154));
}

TEST_F(LiveSharedMemory, SignalWakesAWaitEarlyAndNoSignalTimesOut) {
  start({"--image", test::data_path("monza-live-memory.bin"), "--hz", "0"});
  std::optional<SharedMemoryClient> client = connect();
  ASSERT_TRUE(client);

  // The tick arrives after about 30 ms, well inside the 200 ms wait, so an early return shows the
  // signal woke the wait.
  std::thread signaller([&] {
    std::this_thread::sleep_for(30ms);
    sim->send("tick");
  });
  auto t0 = Clock::now();
  bool signalled = client->wait_data_valid(200ms);
  auto waited = Clock::now() - t0;
  signaller.join();
  EXPECT_TRUE(signalled);
  EXPECT_LT(waited, 200ms);

  t0 = Clock::now();
  // No further tick is sent, so this wait times out; checking at least 150 ms shows it really
  // blocked, with slack under the nominal 200.
  EXPECT_FALSE(client->wait_data_valid(200ms));
  EXPECT_GE(Clock::now() - t0, 150ms);

  std::vector<uint8_t> sample;
  auto tick = client->read_latest(sample);
  ASSERT_TRUE(tick);
  // The single tick sent above moved the image from 2005 to 2006.
  EXPECT_EQ(*tick, 2006);
}

TEST_F(LiveSharedMemory, RunningSimulatorGivesConsecutiveConsistentSamples) {
  test::SimImage image = test::image_from_ibt(test::data_path("spielberg-short.ibt"));
  start({"--ibt", test::data_path("spielberg-short.ibt"), "--hz", "60"});
  std::optional<SharedMemoryClient> client = connect();
  ASSERT_TRUE(client);
  auto header = client->read_header();
  ASSERT_TRUE(header);
  // 1072 bytes is the sample length of the spielberg file, used below to build the expected
  // samples.
  ASSERT_EQ(header->bufLen, 1072);

  std::vector<uint8_t> sample;
  int32_t previous = 0;
  int samples = 0, consecutive = 0;
  const auto deadline = Clock::now() + 10s;
  // Stops after 40 new ticks or 10 seconds, so a stalled simulator fails the count below instead
  // of hanging.
  while (samples < 40 && Clock::now() < deadline) {
    // A timed-out wait only loops again until the deadline.
    if (!client->wait_data_valid(200ms)) continue;
    auto tick = client->read_latest(sample);
    ASSERT_TRUE(tick) << tick.error().message();
    ASSERT_TRUE(tick->has_value()) << "no consistent sample";
    int32_t t = **tick;
    // The newest tick never goes backwards between reads.
    ASSERT_GE(t, previous);
    // A reader slower than the simulator can read the tick of the next signal before it is woken
    // by that signal: it then finds the same newest tick again.
    if (t == previous) continue;
    // The bytes are exactly the sample published for that tick.
    ASSERT_TRUE(sample == test::sample_for_tick(image, t, 1072)) << "sample of tick " << t;
    // Consecutive ticks show the reader kept up with the simulator from one signal to the next.
    if (t == previous + 1) ++consecutive;
    previous = t;
    ++samples;
  }
  EXPECT_EQ(samples, 40);
  // Woken by every signal, the reader normally sees every tick; a loaded machine may skip some.
  EXPECT_GE(consecutive, 20);
}

TEST_F(LiveSharedMemory, SimulatorCommandsChangeWhatTheReaderSees) {
  test::SimImage image = test::image_from_ibt(test::data_path("spielberg-short.ibt"));
  start({"--ibt", test::data_path("spielberg-short.ibt"), "--hz", "0"});
  std::optional<SharedMemoryClient> client = connect();
  ASSERT_TRUE(client);
  auto before = client->read_header();
  ASSERT_TRUE(before);
  EXPECT_EQ(before->numVars, 276);
  EXPECT_EQ(before->status & 1, 1);
  std::vector<uint8_t> sample;
  auto tick = client->read_latest(sample);
  ASSERT_TRUE(tick && tick->has_value());
  EXPECT_EQ(**tick, 3);  // the image starts with ticks 1, 2, 3
  // Tick 3 carries the file's third sample; the descriptors are the file's.
  std::vector<uint8_t> file = test::read_data("spielberg-short.ibt");
  // The int32 at byte 52 of the file is the offset of its sample data, so the third sample starts
  // two 1072-byte samples after it.
  const int32_t data_offset = test::get_i32(file, 52);
  auto third = file.begin() + data_offset + 2 * 1072;
  EXPECT_TRUE(sample == std::vector<uint8_t>(third, third + 1072));
  auto vars = client->read_var_headers(*before);
  ASSERT_TRUE(vars);
  // The int32 at byte 28 of the file is the offset of its descriptor table, decoded here for 276
  // descriptors.
  auto file_vars = parse_var_headers(std::span(file).subspan(static_cast<size_t>(test::get_i32(file, 28))), 276);
  ASSERT_TRUE(file_vars);
  EXPECT_EQ(*vars, *file_vars);

  std::string text_file = dir.file("session.yaml");
  const std::string new_text = "WeekendInfo:\n TrackName: testtrack\n";
  test::write_file(text_file, std::span(reinterpret_cast<const uint8_t*>(new_text.data()), new_text.size()));
  sim->send("set-session " + text_file);
  sim->send("disconnect");
  // Waits until both commands are carried out, so the header read below sees their effects.
  sync();
  auto after = client->read_header();
  ASSERT_TRUE(after);
  // Changing the session text bumps the update counter by exactly one.
  EXPECT_EQ(after->sessionInfoUpdate, before->sessionInfoUpdate + 1);
  EXPECT_EQ(after->status & 1, 0);
  auto text = client->read_session_text(*after);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, new_text);
  tick = client->read_latest(sample);
  ASSERT_TRUE(tick);
  EXPECT_FALSE(tick->has_value()) << "a disconnected simulator has no sample";

  sim->send("connect");
  sim->send("set-layout 10 500");
  sim->send("tick");
  sync();
  auto changed = client->read_header();
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->numVars, 10);
  EXPECT_EQ(changed->bufLen, 500);
  vars = client->read_var_headers(*changed);
  ASSERT_TRUE(vars);
  ASSERT_EQ(vars->size(), 10u);
  // The new layout keeps the first ten of the file's descriptors.
  EXPECT_EQ((*vars)[9], (*file_vars)[9]);
  tick = client->read_latest(sample);
  ASSERT_TRUE(tick && tick->has_value());
  // The tick after reconnecting continues from 3.
  EXPECT_EQ(**tick, 4);
  EXPECT_TRUE(sample == test::sample_for_tick(image, 4, 500));

  // quit ends it and removes its objects: once our client lets go, no simulator is running.
  client.reset();
  sim->send("quit");
  EXPECT_TRUE(sim->finish());
  // Cleared so TearDown does not wait for a simulator that has already finished.
  sim.reset();
  // Open reports not running again, showing quit removed the published objects.
  auto reopened = SharedMemoryClient::open(os);
  ASSERT_TRUE(reopened);
  EXPECT_FALSE(reopened->has_value());
}

}  // namespace
}  // namespace revaz::sdk
