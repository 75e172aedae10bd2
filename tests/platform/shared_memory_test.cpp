/*
 * Tests how a reader opens a named shared-memory mapping and its signal event, using objects
 * created by SharedMemoryPublisher. The fixture gives each test a unique name prefix, publishes a
 * mapping and usually an event under it, and opens them through a SystemSharedMemory built with
 * the same prefix. The checks cover name prefixing, errors for missing objects, live views with
 * acquire and release loads and stores, the lifetime of the names, refusal of duplicate
 * publishers, and auto-reset waiting with timeouts.
 */
#include "platform/shared_memory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/shared_memory_publisher.h"
#include "support/test_simulator.h"

namespace revaz::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kMapping = "Local\\IRSDKMemMapFileName";
constexpr const char* kEvent = "Local\\IRSDKDataValidEvent";

TEST(SharedMemoryNames, PrefixGoesAfterTheNamespace) {
  struct Case {
    const char* prefix;
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"", "Local\\IRSDKMemMapFileName", "Local\\IRSDKMemMapFileName"},
      {"t1_", "Local\\IRSDKMemMapFileName", "Local\\t1_IRSDKMemMapFileName"},
      {"t1_", "Local\\IRSDKDataValidEvent", "Local\\t1_IRSDKDataValidEvent"},
      {"t1_", "NoNamespace", "t1_NoNamespace"},
  };
  // The prefix goes right after the namespace, so "Local\\X" becomes "Local\\t1_X". A name without
  // a namespace gets the prefix in front, and an empty prefix changes nothing.
  for (const auto& c : cases) EXPECT_EQ(prefixed_object_name(c.prefix, c.name), c.expected) << c.name;
}

// Each test gets its own names, and leaves no object behind even when it fails midway.
class SharedMemoryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SharedMemoryPublisher::remove_leftover(prefix, kMapping);
    SharedMemoryPublisher::remove_leftover(prefix, kEvent);
  }
  SharedMemoryPublisher publish(uint64_t size, bool with_event = true) {
    auto p = SharedMemoryPublisher::create(prefix, kMapping, with_event ? kEvent : "", size);
    // ADD_FAILURE records the failure without leaving the helper, which still has to return a
    // publisher.
    if (!p) ADD_FAILURE() << p.error().text();
    return std::move(p).value();
  }

  std::string prefix = test::unique_prefix();
  // Declared after prefix, so os is built with the fixture's prefix already set and opens the same
  // names the publisher creates.
  SystemSharedMemory os{prefix};
};

TEST_F(SharedMemoryTest, MissingObjectsAreFileNotFound) {
  auto mapping = os.open_mapping(kMapping);
  ASSERT_FALSE(mapping);
  EXPECT_EQ(mapping.error().code, kFileNotFoundHresult);
  // kFileNotFoundHresult is also checked against its literal value.
  EXPECT_EQ(mapping.error().code, 0x80070002u);
  EXPECT_FALSE(mapping.error().message.empty());
  auto event = os.open_event(kEvent);
  ASSERT_FALSE(event);
  EXPECT_EQ(event.error().code, 0x80070002u);
}

TEST_F(SharedMemoryTest, ReaderSeesWhatThePublisherWrites) {
  SharedMemoryPublisher pub = publish(5000);
  std::memcpy(pub.data() + 1000, "telemetry", 9);
  // Stores 2005 at offset 48 with release order; the reader loads it with acquire order.
  pub.store_i32_release(48, 2005);

  auto mapping = os.open_mapping(kMapping);
  ASSERT_TRUE(mapping) << mapping.error().text();
  auto view = os.map_view(*mapping);
  ASSERT_TRUE(view) << view.error().text();
  // Exact on Linux; Windows reports whole pages.
  EXPECT_GE(os.region_size(*view), 5000u);
  EXPECT_LT(os.region_size(*view), 5000u + 65536u);

  std::vector<uint8_t> bytes(9);
  // copy fills the whole vector, here 9 bytes, from offset 1000 of the view.
  os.copy(*view, 1000, bytes);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "telemetry");
  EXPECT_EQ(os.load_i32_acquire(*view, 48), 2005);
  // The view is live: later stores show through without mapping again.
  pub.store_i32_release(48, 2006);
  EXPECT_EQ(os.load_i32_acquire(*view, 48), 2006);

  os.unmap_view(*view);
  os.close_mapping(*mapping);
}

TEST_F(SharedMemoryTest, MappingWithoutEventHasNoEvent) {
  // With with_event false the publisher gets an empty event name, so only the mapping is created.
  SharedMemoryPublisher pub = publish(4096, false);
  auto mapping = os.open_mapping(kMapping);
  ASSERT_TRUE(mapping);
  os.close_mapping(*mapping);
  auto event = os.open_event(kEvent);
  ASSERT_FALSE(event);
  EXPECT_EQ(event.error().code, 0x80070002u);
}

TEST_F(SharedMemoryTest, NamesAreGoneOncePublisherEnds) {
  { SharedMemoryPublisher pub = publish(4096); }
  auto mapping = os.open_mapping(kMapping);
  ASSERT_FALSE(mapping);
  EXPECT_EQ(mapping.error().code, 0x80070002u);
  EXPECT_FALSE(os.open_event(kEvent));
}

TEST_F(SharedMemoryTest, PublisherRefusesExistingObjects) {
  SharedMemoryPublisher first = publish(4096);
  auto second = SharedMemoryPublisher::create(prefix, kMapping, kEvent, 4096);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().code, OsError::hresult_from_win32(183));  // ERROR_ALREADY_EXISTS
  // The failed attempt must not have removed or disturbed the first publisher's objects.
  auto mapping = os.open_mapping(kMapping);
  ASSERT_TRUE(mapping);
  os.close_mapping(*mapping);
  auto event = os.open_event(kEvent);
  ASSERT_TRUE(event);
  os.close_event(*event);
}

TEST_F(SharedMemoryTest, EventWaitsLikeAnAutoResetEvent) {
  SharedMemoryPublisher pub = publish(4096);
  auto event = os.open_event(kEvent);
  ASSERT_TRUE(event) << event.error().text();

  // Nothing signalled: a zero wait only looks, a timed one runs out.
  auto t0 = Clock::now();
  EXPECT_EQ(os.wait(*event, 0), WaitResult::TimedOut);
  EXPECT_LT(Clock::now() - t0, 50ms);
  t0 = Clock::now();
  EXPECT_EQ(os.wait(*event, 60), WaitResult::TimedOut);
  // The lower bound of 45 ms leaves 15 ms of slack below the 60 ms timeout.
  EXPECT_GE(Clock::now() - t0, 45ms);

  // A signal given before the wait is not lost, and two signals wake only one wait.
  pub.signal();
  pub.signal();
  EXPECT_EQ(os.wait(*event, 0), WaitResult::Signalled);
  // The second signal did not stack: after one wake the event is unsignalled again.
  EXPECT_EQ(os.wait(*event, 0), WaitResult::TimedOut);

  // A signal while waiting wakes the wait long before its timeout.
  std::thread signaller([&] {
    // The delay makes it likely that the signal arrives while the main thread is already waiting.
    std::this_thread::sleep_for(30ms);
    pub.signal();
  });
  t0 = Clock::now();
  EXPECT_EQ(os.wait(*event, 5000), WaitResult::Signalled);
  // The 2000 ms bound is far below the 5000 ms timeout, so a wait that ends only by timing out
  // fails here.
  EXPECT_LT(Clock::now() - t0, 2000ms);
  signaller.join();
  os.close_event(*event);
}

}  // namespace
}  // namespace revaz::platform
