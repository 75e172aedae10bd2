/*
 * Decodes a fixture from the test data into a shared layout, the session text, copies of the
 * samples and their ticks, using only the header decoders. From that fixture it can produce
 * layout, session and frame events, or cut out a smaller fixture. ibt_events instead runs the real
 * IbtReader over the same file, so tests can compare what the reader gives with what the decoders
 * cut out.
 */
#include "support/ibt_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

#include "platform/file.h"
#include "recording/ibt/ibt_reader.h"
#include "sdk/disk_sub_header.h"
#include "sdk/sdk_header.h"
#include "sdk/session/session_text.h"
#include "sdk/var_header.h"
#include "sdk/var_type.h"
#include "support/test_data.h"

namespace revaz::test {

std::vector<recording::StreamEvent> IbtFixture::events(size_t limit) const {
  std::vector<recording::StreamEvent> out;
  out.push_back(recording::StreamEvent::layout(layout));
  out.push_back(recording::StreamEvent::session_info(session_update, std::make_shared<const std::string>(session_text)));
  // The layout and session-info events always come first. The limit caps only the frames.
  for (size_t i = 0; i < samples.size() && i < limit; ++i) out.push_back(recording::StreamEvent::frame(samples[i], ticks[i]));
  return out;
}

IbtFixture IbtFixture::subset(const std::vector<std::string>& channels, size_t text_lines, size_t count) const {
  IbtFixture out;
  std::vector<sdk::VarHeader> vars;
  // Each chosen channel's bytes are copied from their source offset and packed back to back in the
  // order the names are given. For example, a 4-byte channel at 12 followed by a 4-byte channel at
  // 4 lands at offsets 0 and 4, giving 8-byte samples.
  std::vector<std::pair<uint64_t, uint64_t>> moves;  // (source offset, bytes)
  uint64_t at = 0;
  for (const auto& name : channels) {
    const sdk::VarHeader* v = layout->find(name);
    // An unknown channel name throws, and no partial fixture is returned.
    if (v == nullptr) throw std::runtime_error("no channel " + name);
    sdk::VarHeader copy = *v;
    // An array channel moves whole: its type size times its count.
    const uint64_t bytes = sdk::var_type_size(v->type) * v->count;
    moves.emplace_back(v->offset, bytes);
    copy.offset = at;
    at += bytes;
    vars.push_back(std::move(copy));
  }
  out.layout = sdk::Layout::make(std::move(vars), layout->tick_rate(), at);
  out.session_update = session_update;
  size_t end = 0;
  // end moves past one newline per line, and a last line without a newline takes the rest of the
  // text. For example, "a\nb\nc" cut after 2 lines gives "a\nb\n". Zero lines gives an empty text.
  for (size_t line = 0; line < text_lines && end < session_text.size(); ++line) {
    const size_t nl = session_text.find('\n', end);
    end = nl == std::string::npos ? session_text.size() : nl + 1;
  }
  out.session_text = session_text.substr(0, end);
  // The count is also capped by the number of samples available. The ticks are carried over
  // unchanged.
  for (size_t i = 0; i < samples.size() && i < count; ++i) {
    std::vector<uint8_t> packed;
    for (const auto& [from, bytes] : moves) {
      packed.insert(packed.end(), samples[i].data() + from, samples[i].data() + from + bytes);
    }
    out.samples.push_back(recording::ByteBlock::adopt(std::move(packed)));
    out.ticks.push_back(ticks[i]);
  }
  return out;
}

IbtFixture load_ibt_fixture(const std::string& name) {
  const std::vector<uint8_t> file = read_data(name);
  const std::span<const uint8_t> bytes(file);
  auto header = sdk::SdkHeader::parse(bytes);
  if (!header) throw std::runtime_error(name + ": " + header.error().message());
  // The sub-header starts right after the main header.
  auto sub = sdk::DiskSubHeader::parse(bytes.subspan(sdk::SdkHeader::kSize));
  if (!sub) throw std::runtime_error(name + ": " + sub.error().message());
  auto vars = sdk::parse_var_headers(bytes.subspan(static_cast<size_t>(header->varHeaderOffset)),
                                     static_cast<uint64_t>(header->numVars));
  if (!vars) throw std::runtime_error(name + ": " + vars.error().message());

  IbtFixture f;
  const auto buf_len = static_cast<size_t>(header->bufLen);
  f.layout = sdk::Layout::make(std::move(*vars), header->tickRate, buf_len);
  f.session_update = static_cast<uint32_t>(header->sessionInfoUpdate);
  f.session_text = sdk::decode_session_text(bytes.subspan(static_cast<size_t>(header->sessionInfoOffset),
                                                          static_cast<size_t>(header->sessionInfoLen)));
  const auto data_offset = static_cast<size_t>(header->varBuf[0].bufOffset);
  // Only whole records after the data offset count, and a partial last record is dropped. For
  // example, 100 bytes with a 16-byte record length gives 6.
  const size_t stored = (file.size() - data_offset) / buf_len;
  // The sub-header's record count also caps the total, and a negative count is treated as 0.
  const size_t count = std::min(stored, static_cast<size_t>(std::max(sub->sessionRecordCount(), 0)));
  const sdk::VarRef tick = f.layout->var_ref("SessionTick");
  for (size_t i = 0; i < count; ++i) {
    auto sample = recording::ByteBlock::copy_of(bytes.subspan(data_offset + i * buf_len, buf_len));
    // When the SessionTick read gives no value, the sample's index is used as its tick.
    f.ticks.push_back(static_cast<uint32_t>(tick.read_i32(sample).value_or(static_cast<int32_t>(i))));
    f.samples.push_back(std::move(sample));
  }
  return f;
}

std::vector<recording::StreamEvent> ibt_events(const std::string& name) {
  std::vector<recording::StreamEvent> events;
  // A file that cannot be opened, a reader that cannot be opened and a failed event each add a
  // test failure. The events gathered up to that point are still returned.
  auto file = platform::File::open_read(data_path(name));
  if (!file) {
    ADD_FAILURE() << file.error().text();
    return events;
  }
  auto reader = recording::IbtReader::open(std::move(*file));
  if (!reader) {
    ADD_FAILURE() << reader.error().message();
    return events;
  }
  for (;;) {
    auto next = reader->next_event();
    if (!next) {
      ADD_FAILURE() << next.error().message();
      break;
    }
    // An empty result without an error marks the end of the file.
    if (!next->has_value()) break;
    events.push_back(std::move(**next));
  }
  return events;
}

}  // namespace revaz::test
