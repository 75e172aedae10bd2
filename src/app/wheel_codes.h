// The simulator's codes for the four wheels, in the order every per-wheel list here keeps: left
// front, right front, left rear, right rear. They also begin each wheel's channel names.
#pragma once

#include <array>
#include <string_view>

namespace revaz::app {

inline constexpr std::array<std::string_view, 4> kWheelCodes{"LF", "RF", "LR", "RR"};

}  // namespace revaz::app
