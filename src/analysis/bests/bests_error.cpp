/*
 * Builds BestsError values; causes() yields the cause's text when there is one, and both factories
 * leave the cause empty.
 */
#include "analysis/bests/bests_error.h"

namespace revaz::analysis {

std::vector<std::string> BestsError::causes() const {
  if (!cause) return {};
  return {cause->text()};
}

BestsError BestsError::invalid_data() { return BestsError{BestsErrorKind::InvalidData, kInvalidBestsData, std::nullopt}; }

BestsError BestsError::from_io(const platform::IoError& error) { return BestsError{error.kind(), error.text(), std::nullopt}; }

}  // namespace revaz::analysis
