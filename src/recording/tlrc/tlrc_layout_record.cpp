/*
 * Converts an sdk::Layout to and from the Layout record payload: a header followed by a table of
 * variable descriptors. The same bounds are enforced in both directions. Encoding checks them
 * before writing anything, so no record is produced that a reader would refuse. Parsing first
 * decodes the header, then checks bufLen and numVars before reading the descriptor table. Only
 * after that does it check every variable against the sample length and build the layout.
 */
#include "recording/tlrc/tlrc_layout_record.h"

#include "recording/tlrc/checked_size.h"
#include "recording/tlrc/tlrc_format.h"
#include "sdk/sdk_header.h"
#include "sdk/var_type.h"

namespace revaz::recording {

namespace {

RecordError invalid(std::string reason) { return RecordError::invalid_format(kTlrcFormat, std::move(reason)); }

RecordResult<void> check_buf_len(uint64_t buf_len) {
  if (buf_len < 1 || buf_len > kTlrcMaxBufLen) return platform::unexpected(invalid("unrealistic bufLen " + std::to_string(buf_len)));
  return {};
}

RecordResult<void> check_num_vars(uint64_t num_vars) {
  if (num_vars > kTlrcMaxNumVars) return platform::unexpected(invalid("unrealistic numVars " + std::to_string(num_vars)));
  return {};
}

// Each variable's end is offset + type size × count, computed with checked arithmetic. An overflow
// counts as outside, just like an end past buf_len. For example, offset 8 with a 4-byte type and
// count 2 ends at 16: buf_len 16 passes, 15 fails. The error names the index of the first failing
// variable.
RecordResult<void> check_vars_inside(uint64_t buf_len, const std::vector<sdk::VarHeader>& vars) {
  for (size_t i = 0; i < vars.size(); ++i) {
    const auto& v = vars[i];
    const auto bytes = checked_mul(sdk::var_type_size(v.type), v.count);
    const auto end = bytes ? checked_add(v.offset, *bytes) : std::nullopt;
    if (!end || *end > buf_len) {
      return platform::unexpected(invalid("variable #" + std::to_string(i) + " lies outside the frame buffer"));
    }
  }
  return {};
}

}  // namespace

RecordResult<void> check_layout_bounds(uint64_t buf_len, const std::vector<sdk::VarHeader>& vars) {
  if (auto r = check_buf_len(buf_len); !r) return r;
  if (auto r = check_num_vars(vars.size()); !r) return r;
  return check_vars_inside(buf_len, vars);
}

RecordResult<std::vector<uint8_t>> encode_layout_record(const sdk::Layout& layout) {
  // The bounds are checked before any header field is filled in, so a failing layout yields only
  // the error and no payload.
  if (auto r = check_layout_bounds(layout.sample_len(), layout.vars()); !r) return platform::unexpected(std::move(r).error());
  const auto& vars = layout.vars();
  sdk::SdkHeader header;
  header.ver = 2;
  header.status = 1;
  header.tickRate = layout.tick_rate();
  header.numVars = static_cast<int32_t>(vars.size());
  // The descriptor table starts directly after the header, so the payload is the header bytes
  // followed by the descriptors, with no gap.
  header.varHeaderOffset = static_cast<int32_t>(sdk::SdkHeader::kSize);
  header.numBuf = 1;
  header.bufLen = static_cast<int32_t>(layout.sample_len());

  std::vector<uint8_t> payload;
  payload.reserve(sdk::SdkHeader::kSize + sdk::VarHeader::kSize * vars.size());
  const auto head = header.to_bytes();
  payload.insert(payload.end(), head.begin(), head.end());
  for (const auto& v : vars) {
    const auto bytes = v.to_bytes();
    payload.insert(payload.end(), bytes.begin(), bytes.end());
  }
  return payload;
}

RecordResult<sdk::SharedLayout> parse_layout_record(std::span<const uint8_t> payload) {
  auto header = sdk::SdkHeader::parse(payload);
  if (!header) return platform::unexpected(RecordError(std::move(header).error()));
  // parse() has already refused negative sizes and offsets.
  const auto buf_len = static_cast<uint64_t>(header->bufLen);
  const auto num_vars = static_cast<uint64_t>(header->numVars);
  // Both counts are checked before parse_var_headers, so an oversized numVars is refused before it
  // is used to read the table.
  if (auto r = check_buf_len(buf_len); !r) return platform::unexpected(std::move(r).error());
  if (auto r = check_num_vars(num_vars); !r) return platform::unexpected(std::move(r).error());

  const auto table_offset = static_cast<uint64_t>(header->varHeaderOffset);
  // An offset past the end of the payload gives an empty table instead of calling subspan out of
  // range.
  const auto table = table_offset <= payload.size() ? payload.subspan(static_cast<size_t>(table_offset))
                                                    : std::span<const uint8_t>{};
  auto vars = sdk::parse_var_headers(table, num_vars);
  if (!vars) return platform::unexpected(RecordError(std::move(vars).error()));
  if (auto r = check_vars_inside(buf_len, *vars); !r) return platform::unexpected(std::move(r).error());
  return sdk::Layout::make(std::move(*vars), header->tickRate, buf_len);
}

}  // namespace revaz::recording
