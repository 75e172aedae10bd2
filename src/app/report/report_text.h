// Every visible text of the HTML report, in Spanish, English and Brazilian Portuguese.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/lang.h"

namespace revaz::app {

enum class ReportText : uint8_t {
  PageTitle,
  MetaTrack,
  MetaCar,
  MetaDate,
  CardLaps,
  BestLapLabel,
  OptimalLap,
  NoteOffline,
  NoteValidity,
  UnfinishedLabel,
  UnfinishedNote,
  NoteTruncated,
  NoteNoValidLaps,
  LapsHeading,
  LapsHint,
  LapWord,
  BadgeValid,
  BadgeInvalid,
  SessionWord,
  SpeedTitle,
  SelectedKey,
  DistanceAxis,
  CornerHeading,
  CornerLegend,
  NoCorners,
  ColCorner,
  ColReference,
  ColBraking,
  ColBrake,
  ColRelease,
  ColApex,
  ColThrottle,
  RefBest,
  RefOptimal,
  NoLapFinish,
  TyresHeading,
  TyresHint,
  WheelsHint,
  NoSurfaceTemps,
  TyreChartTitle,
  TyreChartAxis,
  TyreCaption,
  ColWheel,
  FooterTail,
};

// The text in the language; every variant exists in all three.
std::string_view text(ReportText key, Lang lang);

}  // namespace revaz::app
