// VarType: the six element types of a telemetry variable, with their element sizes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace revaz::sdk {

enum class VarType : uint8_t { Char = 0, Bool = 1, Int = 2, BitField = 3, Float = 4, Double = 5 };

// Element size in bytes: 1, 1, 4, 4, 4, 8.
constexpr size_t var_type_size(VarType type) {
  switch (type) {
    case VarType::Char:
    case VarType::Bool: return 1;
    case VarType::Int:
    case VarType::BitField:
    case VarType::Float: return 4;
    case VarType::Double: return 8;
  }
  return 0;
}

}  // namespace revaz::sdk
