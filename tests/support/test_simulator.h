// TestSimulator: stands in for the simulator on the publishing side of its live telemetry. It
// creates the named shared memory and data-valid event (with a name prefix, so tests running
// side by side do not meet), fills the memory from an image, and publishes samples the way the
// simulator does: into the next buffer slot, then the slot's tick after a release fence, then
// the event. It also rewrites the session-info text, changes the layout and clears or sets the
// connected bit. The memory is sized once, for the largest content, and never shrinks.
//
// Used in-process by tests and by the test_sim tool, which drives it from another process.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/shared_memory_publisher.h"

namespace revaz::test {

// A prefix for the objects' names that no other test uses at the same time.
std::string unique_prefix();

// The memory as it is first published, and the samples its ticks cycle through: the sample
// of tick t is samples[(t - first_tick) mod samples.size()], cut or zero-padded to bufLen.
struct SimImage {
  std::vector<uint8_t> memory;  // header at byte 0
  std::vector<std::vector<uint8_t>> samples;
  int32_t first_tick = 0;
};

// The sample of tick t in an image, cut or zero-padded to buf_len bytes.
std::vector<uint8_t> sample_for_tick(const SimImage& image, int32_t tick, int32_t buf_len);

// An image of the simulator's live memory, published as it is; the samples its slots hold
// become the samples that later ticks cycle through, in tick order.
SimImage load_memory_image(const std::string& path);

struct IbtImageOptions {
  uint64_t session_capacity = 524288;  // bytes of the session-info area, at least the text + 1
  int32_t max_buf_len = 0;             // room per buffer slot; 0 means twice the sample length
  int32_t num_buf = 3;                 // buffer slots in use, 1 to 4
};

// An image in the live arrangement built from a disk telemetry file's header, descriptors,
// session text and samples: the header at 0 (status connected), the session area at 112, then
// the descriptors, then the buffer slots, which first hold the file's first samples at ticks 1,
// 2, 3 and so on. Every sample of the file is in the cycle.
SimImage image_from_ibt(const std::string& path, const IbtImageOptions& options = {});

// Little-endian 32-bit fields of a memory image or file.
int32_t get_i32(std::span<const uint8_t> bytes, uint64_t offset);
void put_i32(std::span<uint8_t> bytes, uint64_t offset, int32_t value);

class TestSimulator {
 public:
  struct Options {
    std::string prefix;       // name prefix of both objects
    bool with_event = true;   // false: the mapping alone, without its event
  };

  // Creates both objects and publishes the image. Throws std::runtime_error on failure.
  TestSimulator(SimImage image, const Options& options);

  // While connected: writes the next tick's sample into the next slot, publishes its tick and
  // signals. While disconnected: only signals.
  void tick();
  // Replaces the session-info text (zero-terminated in its area) and steps sessionInfoUpdate.
  void set_session_text(std::span<const uint8_t> text);
  // Sets or clears status bit 0.
  void set_connected(bool connected);
  // Publishes a new layout: the first num_vars descriptors of the image, samples of buf_len
  // bytes; every slot is rewritten for its tick. Throws when they do not fit.
  void set_layout(int32_t num_vars, int32_t buf_len);

  int32_t newest_tick() const { return newest_tick_; }
  // The sample of tick t under the current bufLen.
  std::vector<uint8_t> sample_for_tick(int32_t tick) const;
  const platform::SharedMemoryPublisher& publisher() const { return publisher_; }

 private:
  void write_slot(size_t slot, int32_t tick);
  uint8_t* memory() const { return publisher_.data(); }

  SimImage image_;
  platform::SharedMemoryPublisher publisher_;
  int32_t num_buf_ = 0;
  int32_t buf_len_ = 0;
  int32_t max_vars_ = 0;
  uint64_t slot_room_ = 0;   // bytes each slot can hold
  size_t newest_slot_ = 0;
  int32_t newest_tick_ = 0;
};

}  // namespace revaz::test
