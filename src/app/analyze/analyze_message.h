// The analyze command's messages, errors included, in the report's three languages.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/lang.h"

namespace revaz::app {

enum class AnalyzeMessage : uint8_t {
  IbtRequired,
  OutputMustBeNewHtml,
  CannotOpenInput,
  UnreadableIbt,
  MissingLapChannels,
  CannotReadTelemetry,
  MissingTrackLength,
  NoUsableTelemetry,
  CannotCreateOutput,
  CannotFinishWriting,
  ReportCreated,
};

// The text in the language; every variant exists in all three.
std::string_view text(AnalyzeMessage key, Lang lang);

}  // namespace revaz::app
