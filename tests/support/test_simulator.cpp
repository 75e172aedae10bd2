/*
 * Builds memory images in the layout the shared-memory client reads: a 112-byte header, session
 * text, variable descriptors and up to four sample slots, each with its own tick.
 * load_memory_image reads a saved image and orders its samples by tick. image_from_ibt rebuilds a
 * file into a fresh image whose slots have room to grow. TestSimulator copies an image into a
 * shared mapping. tick writes the next sample into the slot after the newest and then stores its
 * tick, cycling through the samples by tick number. set_session_text, set_connected and set_layout
 * change the mapping in place and store their header field last.
 */
#include "support/test_simulator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>

#include "sdk/shared_memory_client.h"
#include "support/test_data.h"

namespace revaz::test {

namespace {

constexpr uint64_t kHeaderSize = 112;
constexpr uint64_t kVarHeaderSize = 144;
// Header field offsets.
constexpr uint64_t kStatus = 4;
constexpr uint64_t kSessionInfoUpdate = 12;
constexpr uint64_t kSessionInfoLen = 16;
constexpr uint64_t kSessionInfoOffset = 20;
constexpr uint64_t kNumVars = 24;
constexpr uint64_t kVarHeaderOffset = 28;
constexpr uint64_t kNumBuf = 32;
constexpr uint64_t kBufLen = 36;
// Each slot's header entry takes 16 bytes from offset 48, tick first, then offset: slot 2 has its
// tick at 80 and its offset at 84.
constexpr uint64_t tick_at(size_t slot) { return 48 + 16 * static_cast<uint64_t>(slot); }
constexpr uint64_t offset_at(size_t slot) { return 52 + 16 * static_cast<uint64_t>(slot); }

// memcpy that accepts empty ranges, whose pointers may be null.
void copy_bytes(uint8_t* dst, const uint8_t* src, uint64_t n) {
  if (n != 0) std::memcpy(dst, src, static_cast<size_t>(n));
}

// Rounds up to a multiple of 16: 113 becomes 128, and 128 stays 128.
uint64_t align16(uint64_t n) { return (n + 15) / 16 * 16; }

void require(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("test simulator: " + what);
}

// The checked non-negative field at offset.
uint64_t field(std::span<const uint8_t> bytes, uint64_t offset, const char* name) {
  int32_t v = get_i32(bytes, offset);
  require(v >= 0, std::string("negative ") + name);
  return static_cast<uint64_t>(v);
}

}  // namespace

std::string unique_prefix() {
  std::random_device rd;
  std::uniform_int_distribution<uint32_t> dist;
  char buf[16];
  // Eight hex digits between "t" and "_": a draw of 42 gives "t0000002a_". Ten characters plus the
  // terminator fit in the 16-byte buffer.
  std::snprintf(buf, sizeof buf, "t%08x_", dist(rd));
  return buf;
}

int32_t get_i32(std::span<const uint8_t> bytes, uint64_t offset) {
  require(offset + 4 <= bytes.size(), "field beyond the bytes");
  uint32_t v = 0;
  // Builds the value from the highest byte down, so bytes 01 00 00 00 give 1 on any host byte
  // order.
  for (int i = 3; i >= 0; --i) v = (v << 8) | bytes[offset + static_cast<uint64_t>(i)];
  return static_cast<int32_t>(v);
}

void put_i32(std::span<uint8_t> bytes, uint64_t offset, int32_t value) {
  require(offset + 4 <= bytes.size(), "field beyond the bytes");
  auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[offset + static_cast<uint64_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

SimImage load_memory_image(const std::string& path) {
  SimImage image;
  image.memory = read_file(path);
  std::span<const uint8_t> m = image.memory;
  require(m.size() >= kHeaderSize, "image shorter than a header");
  uint64_t num_buf = field(m, kNumBuf, "numBuf");
  uint64_t buf_len = field(m, kBufLen, "bufLen");
  // The header holds four slot entries: slot 3's entry ends at byte 111, just inside the 112-byte
  // header.
  require(num_buf >= 1 && num_buf <= 4, "image without buffer slots");
  std::vector<std::pair<int32_t, uint64_t>> slots;  // tick, offset
  for (size_t k = 0; k < num_buf; ++k) {
    uint64_t offset = field(m, offset_at(k), "bufOffset");
    require(offset + buf_len <= m.size(), "buffer slot beyond the image");
    slots.emplace_back(get_i32(m, tick_at(k)), offset);
  }
  // Pairs sort by tick first, so the samples come out oldest first and first_tick is the oldest
  // tick, the one sample_for_tick maps to index 0.
  std::sort(slots.begin(), slots.end());
  image.first_tick = slots.front().first;
  for (auto& [tick, offset] : slots)
    image.samples.emplace_back(m.begin() + static_cast<ptrdiff_t>(offset),
                               m.begin() + static_cast<ptrdiff_t>(offset + buf_len));
  return image;
}

SimImage image_from_ibt(const std::string& path, const IbtImageOptions& options) {
  std::vector<uint8_t> file = read_file(path);
  std::span<const uint8_t> f = file;
  require(f.size() >= kHeaderSize, "file shorter than a header");
  uint64_t num_vars = field(f, kNumVars, "numVars");
  uint64_t var_offset = field(f, kVarHeaderOffset, "varHeaderOffset");
  uint64_t text_len = field(f, kSessionInfoLen, "sessionInfoLen");
  uint64_t text_offset = field(f, kSessionInfoOffset, "sessionInfoOffset");
  uint64_t buf_len = field(f, kBufLen, "bufLen");
  uint64_t data_offset = field(f, offset_at(0), "bufOffset");
  require(var_offset + num_vars * kVarHeaderSize <= f.size(), "descriptors beyond the file");
  require(text_offset + text_len <= f.size(), "session text beyond the file");
  require(buf_len > 0 && data_offset <= f.size(), "no samples");
  // Counts only whole samples after the data offset: 1000 bytes with buf_len 300 gives 3, and the
  // last 100 bytes are dropped.
  uint64_t count = (f.size() - data_offset) / buf_len;
  require(count > 0, "no samples");
  require(options.num_buf >= 1 && options.num_buf <= 4, "num_buf outside 1 to 4");
  // The area must be larger than the text so at least one zero byte follows it in the zero-filled
  // memory.
  require(options.session_capacity > text_len, "session area too small for the text");

  // Slot room is max_buf_len when positive, otherwise twice the sample length, rounded up to 16:
  // buf_len 300 gives 608. This room lets set_layout lengthen samples later.
  uint64_t room = align16(options.max_buf_len > 0 ? static_cast<uint64_t>(options.max_buf_len) : 2 * buf_len);
  require(room >= buf_len, "max_buf_len below the sample length");
  // With a 1000-byte session area, the descriptors start at align16(1112) = 1120; with 10
  // descriptors they end at 2560, where the first slot begins.
  uint64_t new_var_offset = align16(kHeaderSize + options.session_capacity);
  uint64_t first_slot = align16(new_var_offset + num_vars * kVarHeaderSize);
  uint64_t size = first_slot + room * static_cast<uint64_t>(options.num_buf);
  // Every offset and size is later stored with put_i32, so the image must fit in an int32.
  require(size <= 0x7FFFFFFF, "image too large");

  SimImage image;
  image.memory.assign(size, 0);
  std::span<uint8_t> m = image.memory;
  // Copies the whole header from the file, then overwrites the fields the new layout changes;
  // numVars and bufLen keep the file's values.
  copy_bytes(m.data(), f.data(), kHeaderSize);
  // Bit 0 of the status is what tick and set_connected treat as connected.
  put_i32(m, kStatus, 1);
  put_i32(m, kSessionInfoLen, static_cast<int32_t>(options.session_capacity));
  put_i32(m, kSessionInfoOffset, static_cast<int32_t>(kHeaderSize));
  put_i32(m, kVarHeaderOffset, static_cast<int32_t>(new_var_offset));
  put_i32(m, kNumBuf, options.num_buf);
  copy_bytes(m.data() + kHeaderSize, f.data() + text_offset, text_len);
  copy_bytes(m.data() + new_var_offset, f.data() + var_offset, num_vars * kVarHeaderSize);
  for (uint64_t i = 0; i < count; ++i) {
    auto begin = f.begin() + static_cast<ptrdiff_t>(data_offset + i * buf_len);
    image.samples.emplace_back(begin, begin + static_cast<ptrdiff_t>(buf_len));
  }
  image.first_tick = 1;
  // Writes all four entries; unused slots get offset 0 and tick 0. Used slot k gets tick 1 + k and
  // sample k mod count, so with three slots and two samples the slots hold samples 0, 1, 0 at
  // ticks 1, 2, 3, matching sample_for_tick.
  for (int32_t k = 0; k < 4; ++k) {
    bool used = k < options.num_buf;
    uint64_t offset = used ? first_slot + room * static_cast<uint64_t>(k) : 0;
    put_i32(m, offset_at(static_cast<size_t>(k)), static_cast<int32_t>(offset));
    put_i32(m, tick_at(static_cast<size_t>(k)), used ? image.first_tick + k : 0);
    if (used) {
      const auto& sample = image.samples[static_cast<size_t>(k) % image.samples.size()];
      copy_bytes(m.data() + offset, sample.data(), sample.size());
    }
  }
  return image;
}

TestSimulator::TestSimulator(SimImage image, const Options& options)
    : image_(std::move(image)),
      publisher_([&] {
        // The check runs inside the initialiser, so an image without samples throws before any
        // mapping is created. The mapping has exactly the image's size, and the event name is
        // empty when with_event is off.
        require(!image_.samples.empty(), "image without samples");
        auto p = platform::SharedMemoryPublisher::create(options.prefix, sdk::SharedMemoryClient::kMappingName,
                                                         options.with_event ? sdk::SharedMemoryClient::kEventName : "",
                                                         image_.memory.size());
        // The error text is built only when creation failed.
        require(p.has_value(), p ? std::string() : "cannot create the shared memory: " + p.error().text());
        return std::move(p).value();
      }()) {
  std::span<const uint8_t> m = image_.memory;
  num_buf_ = get_i32(m, kNumBuf);
  buf_len_ = get_i32(m, kBufLen);
  max_vars_ = get_i32(m, kNumVars);
  require(num_buf_ >= 1 && num_buf_ <= 4 && buf_len_ >= 0 && max_vars_ >= 0, "invalid image header");

  // A slot can grow up to the next slot or the end of the memory.
  slot_room_ = m.size();
  for (size_t k = 0; k < static_cast<size_t>(num_buf_); ++k) {
    auto start = static_cast<uint64_t>(get_i32(m, offset_at(k)));
    uint64_t limit = m.size();
    for (size_t j = 0; j < static_cast<size_t>(num_buf_); ++j) {
      auto other = static_cast<uint64_t>(get_i32(m, offset_at(j)));
      if (other > start) limit = std::min(limit, other);
    }
    slot_room_ = std::min(slot_room_, limit - start);
  }
  require(static_cast<uint64_t>(buf_len_) <= slot_room_, "buffer slots overlap");

  newest_slot_ = 0;
  newest_tick_ = get_i32(m, tick_at(0));
  for (size_t k = 1; k < static_cast<size_t>(num_buf_); ++k) {
    // The newest slot is the one with the highest tick, and with >= a later slot wins ties. Ticks
    // 1, 2, 3 make slot 2 newest at tick 3.
    if (get_i32(m, tick_at(k)) >= newest_tick_) {
      newest_slot_ = k;
      newest_tick_ = get_i32(m, tick_at(k));
    }
  }
  // Values are read from image_ above; the mapping receives the whole image only here.
  copy_bytes(memory(), m.data(), m.size());
}

std::vector<uint8_t> sample_for_tick(const SimImage& image, int32_t tick, int32_t buf_len) {
  require(!image.samples.empty() && buf_len >= 0, "no sample for a tick");
  auto n = static_cast<int64_t>(image.samples.size());
  int64_t index = (static_cast<int64_t>(tick) - image.first_tick) % n;
  // The index wraps in both directions: with three samples, first_tick - 1 gives -1, which becomes
  // 2.
  if (index < 0) index += n;
  std::vector<uint8_t> sample = image.samples[static_cast<size_t>(index)];
  // Truncates or pads with zeros to the current sample length, so set_layout can shorten or
  // lengthen what is written.
  sample.resize(static_cast<size_t>(buf_len), 0);
  return sample;
}

std::vector<uint8_t> TestSimulator::sample_for_tick(int32_t tick) const {
  return test::sample_for_tick(image_, tick, buf_len_);
}

void TestSimulator::write_slot(size_t slot, int32_t tick) {
  std::span<uint8_t> m(memory(), publisher_.size());
  auto offset = static_cast<uint64_t>(get_i32(m, offset_at(slot)));
  std::vector<uint8_t> sample = sample_for_tick(tick);
  copy_bytes(memory() + offset, sample.data(), sample.size());
}

void TestSimulator::tick() {
  // The simulator only advances while bit 0 is set, but it always signals, so readers waiting on
  // the event wake even when disconnected.
  if ((get_i32(std::span<const uint8_t>(memory(), publisher_.size()), kStatus) & 1) != 0) {
    // Round robin after the newest slot: with three slots and slot 2 newest, slot 0 is written
    // next.
    size_t slot = (newest_slot_ + 1) % static_cast<size_t>(num_buf_);
    int32_t tick = newest_tick_ + 1;
    // The sample bytes are in place before the new tick is stored, so a reader that sees the tick
    // finds its sample.
    write_slot(slot, tick);
    publisher_.store_i32_release(tick_at(slot), tick);
    newest_slot_ = slot;
    newest_tick_ = tick;
  }
  publisher_.signal();
}

void TestSimulator::set_session_text(std::span<const uint8_t> text) {
  std::span<uint8_t> m(memory(), publisher_.size());
  auto offset = static_cast<uint64_t>(get_i32(m, kSessionInfoOffset));
  auto capacity = static_cast<uint64_t>(get_i32(m, kSessionInfoLen));
  // Strictly smaller keeps at least one zero byte after the text. Zeroing the rest of the area
  // clears any longer text written before.
  require(text.size() < capacity, "session text larger than its area");
  copy_bytes(m.data() + offset, text.data(), text.size());
  std::memset(m.data() + offset + text.size(), 0, capacity - text.size());
  // The update counter goes up only after the new text is in place.
  publisher_.store_i32_release(kSessionInfoUpdate, get_i32(m, kSessionInfoUpdate) + 1);
}

void TestSimulator::set_connected(bool connected) {
  std::span<uint8_t> m(memory(), publisher_.size());
  int32_t status = get_i32(m, kStatus);
  // Changes only bit 0 and keeps the other status bits.
  publisher_.store_i32_release(kStatus, connected ? (status | 1) : (status & ~1));
}

void TestSimulator::set_layout(int32_t num_vars, int32_t buf_len) {
  // num_vars cannot exceed the descriptor count the image was built with, and the sample length
  // must fit in the smallest slot room.
  require(num_vars >= 0 && num_vars <= max_vars_, "more descriptors than the image holds");
  require(buf_len >= 0 && static_cast<uint64_t>(buf_len) <= slot_room_, "sample length beyond the slot room");
  std::span<uint8_t> m(memory(), publisher_.size());
  put_i32(m, kNumVars, num_vars);
  buf_len_ = buf_len;
  // Rewrites every slot at its current tick with the new length before the new bufLen is stored;
  // the ticks do not change.
  for (size_t k = 0; k < static_cast<size_t>(num_buf_); ++k) write_slot(k, get_i32(m, tick_at(k)));
  publisher_.store_i32_release(kBufLen, buf_len);
}

}  // namespace revaz::test
