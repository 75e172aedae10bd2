/*
 * Checks SharedMemoryClient against ScriptedOs, a fake of the operating-system calls that serves a
 * byte vector as the mapped region, so that every outcome of open, wait_data_valid and the read
 * methods can be forced. Each test writes an encoded SdkHeader or VarHeader into the memory,
 * connects through open_client and compares the results, error debug strings and the log of opens
 * and closes with tables of cases. SlotMemory lays out the rotating sample slots, and the
 * after_copy hook lets a test rewrite memory between copies to drive the retry of torn samples.
 */
#include "sdk/shared_memory_client.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace revaz::sdk {
namespace {

using namespace std::chrono_literals;
using platform::OsError;
using platform::OsHandle;
using platform::SharedView;
using platform::WaitResult;

// The largest uint64_t, reported as the needed size when a slot's offset plus length overflows 64
// bits.
constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

// Operating-system calls played from a script over a plain byte vector: each step can be made
// to fail, opens and closes are logged in order, and a hook runs after every copy so that a
// test can rewrite the memory the way the simulator would in the middle of a read.
class ScriptedOs : public platform::SharedMemoryOs {
 public:
  // Sized by each test before opening and never resized afterwards: map_view hands out
  // memory.data(), so a reallocation would leave the client's view pointing at freed storage and
  // fail the pointer check in unmap_view.
  std::vector<uint8_t> memory;
  std::optional<uint64_t> region;  // what region_size reports; the memory's size by default
  // A set error makes the matching open call fail only after it has been logged, so the log still
  // shows the attempt.
  std::optional<OsError> mapping_error, view_error, event_error;
  WaitResult wait_result = WaitResult::Signalled;
  // The last timeout passed to wait; tests reset it before each call so that a call that never
  // reached wait shows up as nullopt instead of a stale value.
  std::optional<uint32_t> waited_ms;
  // Runs after the bytes are already in out, so whatever it rewrites is seen by the next copy or
  // header read, not by the copy just made.
  std::function<void(uint64_t offset, size_t len)> after_copy;
  std::vector<std::string> log;

  platform::Expected<OsHandle, OsError> open_mapping(std::string_view name) override {
    log.push_back("open_mapping " + std::string(name));
    if (mapping_error) return platform::unexpected(*mapping_error);
    // Fixed handles 11 and 22 let the log show which handle each close and map_view received.
    return OsHandle{11};
  }
  platform::Expected<SharedView, OsError> map_view(OsHandle mapping) override {
    log.push_back("map_view " + std::to_string(mapping));
    if (view_error) return platform::unexpected(*view_error);
    return SharedView{memory.data(), memory.size()};
  }
  // Ignores the view, so a test can claim a region smaller than the vector to reach open's size
  // check.
  uint64_t region_size(const SharedView&) override { return region.value_or(memory.size()); }
  platform::Expected<OsHandle, OsError> open_event(std::string_view name) override {
    log.push_back("open_event " + std::string(name));
    if (event_error) return platform::unexpected(*event_error);
    return OsHandle{22};
  }
  WaitResult wait(OsHandle, uint32_t milliseconds) override {
    waited_ms = milliseconds;
    return wait_result;
  }
  void copy(const SharedView& view, uint64_t offset, std::span<uint8_t> out) override {
    // A read past the vector becomes a test failure here instead of undefined behaviour in the
    // memcpy below.
    EXPECT_LE(offset + out.size(), memory.size()) << "copy beyond the memory";
    // An empty span may carry a null data pointer, and memcpy with a null pointer is undefined
    // even for zero bytes.
    if (!out.empty()) std::memcpy(out.data(), view.data + offset, out.size());
    if (after_copy) after_copy(offset, out.size());
  }
  // A plain memcpy in native byte order; the scripted tests run on one thread, so there is no
  // writer to order against.
  int32_t load_i32_acquire(const SharedView& view, uint64_t offset) override {
    int32_t v;
    std::memcpy(&v, view.data + offset, 4);
    return v;
  }
  void unmap_view(const SharedView& view) override {
    EXPECT_EQ(view.data, memory.data());
    log.push_back("unmap_view");
  }
  void close_event(OsHandle event) override { log.push_back("close_event " + std::to_string(event)); }
  void close_mapping(OsHandle mapping) override { log.push_back("close_mapping " + std::to_string(mapping)); }
};

// As an open_mapping failure, kNotFound means the simulator is not running, while kDenied is
// passed on as an error; as an open_event failure, kNotFound is an error too.
const OsError kNotFound{0x80070002, "The system cannot find the file specified."};
const OsError kDenied{0x80070005, "Access is denied."};

// The exact names the client is expected to open, prefixed by the fixed mapping and event names it
// uses.
const std::string kOpenMapping = "open_mapping Local\\IRSDKMemMapFileName";
const std::string kOpenEvent = "open_event Local\\IRSDKDataValidEvent";

// Writes the encoded header at offset 0, where the client reads it; memory must already be at
// least as long as the encoding.
void put_header(std::vector<uint8_t>& memory, const SdkHeader& header) {
  auto bytes = header.to_bytes();
  std::memcpy(memory.data(), bytes.data(), bytes.size());
}

// Opening over a script that does not fail always connects.
SharedMemoryClient open_client(ScriptedOs& os) {
  // open yields an error, an empty optional for "not running", or a client; only the last counts
  // as connected here, and the exception fails the calling test.
  auto opened = SharedMemoryClient::open(os);
  if (!opened || !opened->has_value()) throw std::runtime_error("the scripted client did not connect");
  return std::move(**opened);
}

TEST(SharedMemoryClientOpen, OutcomesAndWhatIsLeftOpen) {
  struct Case {
    const char* what;
    std::optional<OsError> mapping_error, view_error, event_error;
    std::optional<uint64_t> region;
    const char* outcome;  // "connected", "not running" or the error's debug form
    std::vector<std::string> log;  // every open and close, including the release of a client
  };
  // Each case fails at most one step, and the expected log shows every step up to that point. The
  // region is checked only after the event is opened, with 112 bytes as the minimum, so 111 and 0
  // both fail. Whatever was opened is released in the order view, event, mapping, the same order a
  // connected client's release uses.
  const Case cases[] = {
      {"no mapping: not running", kNotFound, {}, {}, {}, "not running", {kOpenMapping}},
      {"mapping refused", kDenied, {}, {}, {}, "Windows(Error { code: HRESULT(0x80070005), message: \"Access is denied.\" })",
       {kOpenMapping}},
      {"view fails: the mapping is closed", {}, kDenied, {}, {},
       "Windows(Error { code: HRESULT(0x80070005), message: \"Access is denied.\" })",
       {kOpenMapping, "map_view 11", "close_mapping 11"}},
      {"no event: an error, view and mapping released", {}, {}, kNotFound, {},
       "Windows(Error { code: HRESULT(0x80070002), message: \"The system cannot find the file specified.\" })",
       {kOpenMapping, "map_view 11", kOpenEvent, "unmap_view", "close_mapping 11"}},
      {"111-byte region: all three released", {}, {}, {}, 111, "TooShort { needed: 112, got: 111 }",
       {kOpenMapping, "map_view 11", kOpenEvent, "unmap_view", "close_event 22", "close_mapping 11"}},
      {"region unknown", {}, {}, {}, 0, "TooShort { needed: 112, got: 0 }",
       {kOpenMapping, "map_view 11", kOpenEvent, "unmap_view", "close_event 22", "close_mapping 11"}},
      {"112-byte region: connected, closed on release", {}, {}, {}, 112, "connected",
       {kOpenMapping, "map_view 11", kOpenEvent, "unmap_view", "close_event 22", "close_mapping 11"}},
  };
  for (const auto& c : cases) {
    ScriptedOs os;
    // 4096 zero bytes, so any region size the case reports is within the vector.
    os.memory.assign(4096, 0);
    os.mapping_error = c.mapping_error;
    os.view_error = c.view_error;
    os.event_error = c.event_error;
    os.region = c.region;
    {
      // Inner scope so a connected client is destroyed before the log is checked and its closes
      // are part of the expected log.
      auto opened = SharedMemoryClient::open(os);
      std::string outcome = !opened ? opened.error().debug() : opened->has_value() ? "connected" : "not running";
      EXPECT_EQ(outcome, c.outcome) << c.what;
      if (opened && opened->has_value()) {
        // size() reports what region_size returned (112), not the 4096-byte vector.
        EXPECT_EQ((*opened)->size(), *c.region) << c.what;
      }
    }
    EXPECT_EQ(os.log, c.log) << c.what;
  }
}

TEST(SharedMemoryClientOpen, MissingEventIsAWindowsErrorWithTheSystemMessage) {
  ScriptedOs os;
  os.memory.assign(4096, 0);
  os.event_error = kNotFound;
  auto opened = SharedMemoryClient::open(os);
  ASSERT_FALSE(opened);
  // The message text carries the system message and then the code in hexadecimal; causes holds the
  // OS error as its single cause.
  EXPECT_EQ(opened.error().message(), "windows error: The system cannot find the file specified. (0x80070002)");
  EXPECT_EQ(opened.error().causes(), std::vector<std::string>{"The system cannot find the file specified. (0x80070002)"});
}

TEST(SharedMemoryClientOpen, AMovedClientIsClosedOnce) {
  ScriptedOs os;
  os.memory.assign(4096, 0);
  {
    // Two clients are opened, a and c; after the moves, a and b are empty and c holds b's
    // resources.
    SharedMemoryClient a = open_client(os);
    SharedMemoryClient b = std::move(a);
    SharedMemoryClient c = open_client(os);
    c = std::move(b);  // closes c's own resources first
  }
  std::vector<std::string> opened = {kOpenMapping, "map_view 11", kOpenEvent};
  // Exactly two releases for two opens: one when c is assigned over, one when c leaves the scope;
  // the moved-from a and b release nothing.
  std::vector<std::string> closed = {"unmap_view", "close_event 22", "close_mapping 11"};
  std::vector<std::string> expected;
  for (const auto* part : {&opened, &opened, &closed, &closed}) expected.insert(expected.end(), part->begin(), part->end());
  EXPECT_EQ(os.log, expected);
}

TEST(SharedMemoryClientWait, TimeoutInMillisecondsAndResult) {
  struct Case {
    std::chrono::nanoseconds timeout;
    uint32_t ms;
  };
  // Nanoseconds become milliseconds by truncation toward zero: 1900us gives 1 and 999us gives 0.
  // Negative timeouts clamp to 0, values up to 4294967294 ms pass unchanged, and anything at or
  // above 0xFFFFFFFF ms becomes 0xFFFFFFFF, including nanoseconds::max() without overflowing.
  const Case cases[] = {
      {1900us, 1},                                    // sub-millisecond parts dropped
      {999us, 0},
      {0ns, 0},                                       // only looks
      {-5ms, 0},
      {200ms, 200},
      {4294967294ms, 4294967294u},
      {4294967295ms, 0xFFFFFFFFu},                    // the system's "without limit"
      {std::chrono::hours(24 * 365), 0xFFFFFFFFu},
      {std::chrono::nanoseconds::max(), 0xFFFFFFFFu},
  };
  ScriptedOs os;
  os.memory.assign(4096, 0);
  // One client serves every case; only the scripted wait state changes between calls.
  SharedMemoryClient client = open_client(os);
  for (const auto& c : cases) {
    os.waited_ms.reset();
    EXPECT_TRUE(client.wait_data_valid(c.timeout));
    EXPECT_EQ(os.waited_ms, c.ms) << c.timeout.count() << " ns";
  }
  // Only a signalled wait returns true; a timeout and a failed wait both give false.
  os.wait_result = WaitResult::TimedOut;
  EXPECT_FALSE(client.wait_data_valid(200ms));
  os.wait_result = WaitResult::Failed;
  EXPECT_FALSE(client.wait_data_valid(200ms));
}

// A memory with numBuf slots of 8 bytes at 512 + 64 k; slot k's sample is filled with k + 1.
struct SlotMemory {
  // All four varBuf entries are always written even when num_buf is smaller, so tests can show
  // that slots at or beyond numBuf are ignored. Slot k sits at 512 + 64 k, so slot 2 is at 640 and
  // holds eight bytes of 3.
  explicit SlotMemory(std::array<int32_t, 4> ticks, int32_t num_buf = 4, int32_t status = 1) {
    os.memory.assign(1024, 0);
    header.status = status;
    header.numBuf = num_buf;
    header.bufLen = 8;
    for (size_t k = 0; k < 4; ++k) {
      header.varBuf[k] = {ticks[k], static_cast<int32_t>(512 + 64 * k)};
      std::memset(os.memory.data() + 512 + 64 * k, static_cast<int>(k + 1), 8);
    }
    put_header(os.memory, header);
  }
  // Rewrites the whole header, changing the tick that the next header read sees for that slot.
  void set_tick(size_t slot, int32_t tick) {
    header.varBuf[slot].tickCount = tick;
    put_header(os.memory, header);
  }
  // Kept so tests can change fields and rewrite the header through put_header.
  SdkHeader header;
  ScriptedOs os;
};

TEST(SharedMemoryClientReadLatest, NewestSlotAmongThoseInUse) {
  struct Case {
    std::array<int32_t, 4> ticks;
    int32_t num_buf;
    int32_t tick;
    uint8_t slot;
  };
  // The sample identifies the chosen slot: in the first case slots 1 and 2 both hold tick 9, slot
  // 2 wins, so the sample is eight bytes of 3.
  const Case cases[] = {
      {{5, 9, 9, 3}, 4, 9, 2},      // a tie goes to the later slot
      {{5, 9, 100, 3}, 2, 9, 1},    // slots at or beyond numBuf are never looked at
      {{7, 100, 100, 100}, 1, 7, 0},
      {{-1, 5, -7, 0}, 4, 5, 1},    // signed comparison
      {{-3, -2, -9, -9}, 3, -2, 1},
  };
  for (const auto& c : cases) {
    SlotMemory m(c.ticks, c.num_buf);
    SharedMemoryClient client = open_client(m.os);
    std::vector<uint8_t> sample;
    auto tick = client.read_latest(sample);
    ASSERT_TRUE(tick) << tick.error().debug();
    EXPECT_EQ(*tick, c.tick);
    EXPECT_EQ(sample, std::vector<uint8_t>(8, c.slot + 1)) << "slot " << int(c.slot) << " expected";
  }
}

TEST(SharedMemoryClientReadLatest, NotConnectedOrNoBuffersGiveNoTickAndLeaveTheBuffer) {
  // Status 0 and 2 both lack the low bit that status 1 has, and numBuf 0 leaves no slot to choose;
  // all three give success with no tick.
  for (auto [status, num_buf] : {std::pair{0, 4}, {2, 4}, {1, 0}}) {
    SlotMemory m({1, 2, 3, 4}, num_buf, status);
    SharedMemoryClient client = open_client(m.os);
    std::vector<uint8_t> sample = {7, 7, 7};
    auto tick = client.read_latest(sample);
    ASSERT_TRUE(tick);
    EXPECT_FALSE(tick->has_value()) << "status " << status << ", numBuf " << num_buf;
    // The buffer is neither cleared nor resized when there is no sample.
    EXPECT_EQ(sample, (std::vector<uint8_t>{7, 7, 7}));
  }
}

TEST(SharedMemoryClientReadLatest, TornCopiesAreRetriedAtMostThreeTimes) {
  struct Case {
    int torn;                        // copies the simulator overwrites while we copy them
    std::optional<int32_t> tick;
    int copies;
  };
  // A copy counts as torn when slot 1's tick changed while it was copied. With two torn copies:
  // copy 1 is followed by bytes 0x51 and tick 41, copy 2 by 0x52 and tick 42, and copy 3 sees no
  // change, so the result is tick 42 with bytes 0x52. After three torn copies the read succeeds
  // with no tick. Slot 1 stays the newest throughout, since 41 and up exceed 30.
  const Case cases[] = {
      {0, 40, 1},
      {1, 41, 2},
      {2, 42, 3},
      {3, std::nullopt, 3},
      {100, std::nullopt, 3},
  };
  for (const auto& c : cases) {
    SlotMemory m({10, 40, 20, 30}, 4);
    int copies = 0;
    m.os.after_copy = [&](uint64_t offset, size_t) {
      // Copies at other offsets are not counted or rewritten.
      if (offset != 512 + 64 * 1) return;
      ++copies;
      if (copies <= c.torn) {
        // The simulator rewrites slot 1 under our feet: new bytes and a new tick.
        std::memset(m.os.memory.data() + offset, 0x50 + copies, 8);
        m.set_tick(1, 40 + copies);
      }
    };
    SharedMemoryClient client = open_client(m.os);
    std::vector<uint8_t> sample;
    auto tick = client.read_latest(sample);
    ASSERT_TRUE(tick);
    EXPECT_EQ(*tick, c.tick) << c.torn << " torn";
    EXPECT_EQ(copies, c.copies) << c.torn << " torn";
    if (c.tick && c.torn > 0) {  // the bytes of the consistent copy, not of a torn one
      EXPECT_EQ(sample, std::vector<uint8_t>(8, static_cast<uint8_t>(0x50 + c.torn)));
    }
  }
}

TEST(SharedMemoryClientReadLatest, SlotRangeAgainstTheMappedSize) {
  struct Case {
    int32_t buf_offset;
    int32_t buf_len;
    std::optional<SdkError> error;
  };
  const uint64_t size = 1024;
  // The slot end is offset plus bufLen in 64 bits, with a negative offset sign-extended: -16 + 8
  // gives 2^64 - 8, and -16 + 100 wraps, so the needed size saturates at kMax. 2000000000 +
  // 2000000000 gives 4000000000, which a 32-bit sum could not hold. 924 + 100 ends exactly at 1024
  // and passes; 924 + 101 needs 1025.
  const Case cases[] = {
      {1024 - 100, 100, std::nullopt},                              // ends exactly at the end
      {1024 - 100, 101, SdkError::too_short(size + 1, size)},
      {0, 0, std::nullopt},
      {-16, 100, SdkError::too_short(kMax, size)},                  // the end overflows
      {-16, 8, SdkError::too_short(18446744073709551608u, size)},
      {2000000000, 2000000000, SdkError::too_short(4000000000u, size)},
  };
  for (const auto& c : cases) {
    // A single slot with tick 1, whose offset and length each case then overwrites in the header.
    SlotMemory m({1, 0, 0, 0}, 1);
    m.header.varBuf[0].bufOffset = c.buf_offset;
    m.header.bufLen = c.buf_len;
    put_header(m.os.memory, m.header);
    SharedMemoryClient client = open_client(m.os);
    std::vector<uint8_t> sample;
    auto tick = client.read_latest(sample);
    if (c.error) {
      ASSERT_FALSE(tick) << c.buf_offset << "+" << c.buf_len;
      EXPECT_EQ(tick.error().debug(), c.error->debug());
    } else {
      ASSERT_TRUE(tick) << tick.error().debug();
      EXPECT_EQ(*tick, 1);
      // The sample takes bufLen bytes, so a zero length gives tick 1 with an empty sample.
      EXPECT_EQ(sample.size(), static_cast<size_t>(c.buf_len));
    }
  }
}

TEST(SharedMemoryClientReadLatest, SampleBufferTakesTheSampleLengthAndKeepsItsCapacity) {
  SlotMemory m({1, 2, 3, 4}, 4);
  SharedMemoryClient client = open_client(m.os);
  // 100 bytes of 9 that shrink to the 8-byte sample of slot 3 (tick 4, bytes 4) without
  // reallocating.
  std::vector<uint8_t> sample(100, 9);
  const uint8_t* storage = sample.data();
  auto tick = client.read_latest(sample);
  ASSERT_TRUE(tick && tick->has_value());
  EXPECT_EQ(sample, std::vector<uint8_t>(8, 4));
  EXPECT_GE(sample.capacity(), 100u);
  EXPECT_EQ(sample.data(), storage);  // no new allocation

  // A buffer shorter than the sample grows to the sample length.
  std::vector<uint8_t> short_sample(3, 9);
  ASSERT_TRUE(client.read_latest(short_sample));
  EXPECT_EQ(short_sample, std::vector<uint8_t>(8, 4));
}

TEST(SharedMemoryClientReadHeader, DecodesACopyAndPassesDecodingErrorsOn) {
  SlotMemory m({1, 2, 3, 4}, 4);
  m.header.sessionInfoUpdate = 17;
  put_header(m.os.memory, m.header);
  SharedMemoryClient client = open_client(m.os);
  auto header = client.read_header();
  ASSERT_TRUE(header);
  EXPECT_EQ(*header, m.header);

  // More than the four slots the header holds, which decoding rejects.
  m.header.numBuf = 5;
  put_header(m.os.memory, m.header);
  auto bad = client.read_header();
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().debug(), "InvalidField { field: \"numBuf\", value: 5 }");
  // The client stays usable.
  std::vector<uint8_t> sample;
  // read_latest decodes the header too, so it fails while numBuf is 5.
  EXPECT_FALSE(client.read_latest(sample));
  m.header.numBuf = 4;
  put_header(m.os.memory, m.header);
  EXPECT_TRUE(client.read_header());
}

TEST(SharedMemoryClientReadVarHeaders, DescriptorsWithinTheMappedSize) {
  ScriptedOs os;
  os.memory.assign(1024, 0);
  VarHeader speed{VarType::Float, 0, 1, false, "Speed", "GPS vehicle speed", "m/s"};
  VarHeader gear{VarType::Int, 4, 1, false, "Gear", "", ""};
  // Descriptors are VarHeader::kSize bytes each; two of them from 400 fill 400 to 688.
  std::memcpy(os.memory.data() + 400, speed.to_bytes().data(), VarHeader::kSize);
  std::memcpy(os.memory.data() + 400 + VarHeader::kSize, gear.to_bytes().data(), VarHeader::kSize);
  SharedMemoryClient client = open_client(os);

  struct Case {
    int32_t num_vars;
    int32_t offset;
    std::optional<SdkError> error;
    size_t count;
  };
  // Two descriptors take 288 bytes, so an offset of 736 ends at 1024 and 737 needs 1025. With no
  // descriptors, the offset itself must still lie within the region. The third descriptor at 688
  // is all zeros, which decodes without error.
  const Case cases[] = {
      {2, 400, std::nullopt, 2},
      {2, 1024 - 288, std::nullopt, 2},                         // ends exactly at the end (zeros: Char vars)
      {2, 1024 - 287, SdkError::too_short(1025, 1024), 0},
      {0, 1024, std::nullopt, 0},                               // empty, the start still checked
      {0, 1025, SdkError::too_short(1025, 1024), 0},
      {3, 400, std::nullopt, 3},
  };
  for (const auto& c : cases) {
    // read_var_headers takes its layout from the header passed in, not from the memory, so a
    // default header with two fields set is enough.
    SdkHeader header;
    header.numVars = c.num_vars;
    header.varHeaderOffset = c.offset;
    auto vars = client.read_var_headers(header);
    if (c.error) {
      ASSERT_FALSE(vars) << c.offset;
      EXPECT_EQ(vars.error().debug(), c.error->debug());
      continue;
    }
    ASSERT_TRUE(vars) << vars.error().debug();
    EXPECT_EQ(vars->size(), c.count);
    if (c.offset == 400) {
      EXPECT_EQ((*vars)[0], speed);
      EXPECT_EQ((*vars)[1], gear);
    }
  }
}

TEST(SharedMemoryClientReadVarHeaders, TheFirstBadDescriptorIsTheError) {
  ScriptedOs os;
  os.memory.assign(1024, 0);
  VarHeader good{VarType::Float, 0, 1, false, "Speed", "", ""};
  std::memcpy(os.memory.data() + 400, good.to_bytes().data(), VarHeader::kSize);
  // The low byte of the second descriptor's type, at its offset 0; the good first descriptor does
  // not hide the error.
  os.memory[400 + VarHeader::kSize] = 9;  // the second descriptor's type
  SharedMemoryClient client = open_client(os);
  SdkHeader header;
  header.numVars = 2;
  header.varHeaderOffset = 400;
  auto vars = client.read_var_headers(header);
  ASSERT_FALSE(vars);
  EXPECT_EQ(vars.error().debug(), "UnknownVarType(9)");
}

TEST(SharedMemoryClientReadSessionText, TextUpToItsZeroByteDecoded) {
  struct Case {
    std::vector<uint8_t> area;
    int32_t len;
    std::string text;
  };
  // The text is read from sessionInfoOffset for sessionInfoLen bytes and cut at the first zero
  // byte; bytes that are not UTF-8 are converted as Windows-1252 into UTF-8.
  const Case cases[] = {
      {{'a', 'b', 'c', 0, 'd', 'e'}, 6, "abc"},
      {{0, 'x', 'y'}, 3, ""},
      {{'x', 'y'}, 0, ""},
      {{'W', 'e', 'e', 'k'}, 4, "Week"},      // no zero byte in the area: taken whole
      {{'W', 'e', 'e', 'k'}, 2, "We"},        // never read past the area
      {{'C', 'a', 'f', 0xE9, 0}, 5, "Caf\xC3\xA9"},  // not UTF-8: read as Windows-1252
  };
  for (const auto& c : cases) {
    ScriptedOs os;
    // The region is zero-filled, so a zero right after a short area does not change what is read
    // within its length.
    os.memory.assign(1024, 0);
    std::memcpy(os.memory.data() + 200, c.area.data(), c.area.size());
    SharedMemoryClient client = open_client(os);
    SdkHeader header;
    header.sessionInfoOffset = 200;
    header.sessionInfoLen = c.len;
    auto text = client.read_session_text(header);
    ASSERT_TRUE(text) << text.error().debug();
    EXPECT_EQ(*text, c.text);
  }

  ScriptedOs os;
  os.memory.assign(1024, 0);
  SharedMemoryClient client = open_client(os);
  SdkHeader header;
  header.sessionInfoOffset = 1000;
  // 1000 + 25 = 1025 exceeds the 1024-byte region, so the read fails before any text is decoded.
  header.sessionInfoLen = 25;
  auto text = client.read_session_text(header);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().debug(), "TooShort { needed: 1025, got: 1024 }");
}

}  // namespace
}  // namespace revaz::sdk
