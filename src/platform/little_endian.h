// Little-endian loads and stores at any address. Telemetry layouts put many fields at odd
// offsets, so every access goes through memcpy and never through a cast pointer.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace revaz::platform {

namespace detail {
template <class U>
constexpr U byte_swap(U v) {
  if constexpr (sizeof(U) == 1) return v;
  else if constexpr (sizeof(U) == 2) return __builtin_bswap16(v);
  else if constexpr (sizeof(U) == 4) return __builtin_bswap32(v);
  else return __builtin_bswap64(v);
}
template <size_t N> struct UnsignedOf;
template <> struct UnsignedOf<1> { using type = uint8_t; };
template <> struct UnsignedOf<2> { using type = uint16_t; };
template <> struct UnsignedOf<4> { using type = uint32_t; };
template <> struct UnsignedOf<8> { using type = uint64_t; };
}  // namespace detail

// Reads a T (integer, float or double) stored little-endian at p.
template <class T>
  requires std::is_arithmetic_v<T>
T load_le(const uint8_t* p) {
  using U = typename detail::UnsignedOf<sizeof(T)>::type;
  U bits;
  std::memcpy(&bits, p, sizeof bits);
  if constexpr (std::endian::native == std::endian::big) bits = detail::byte_swap(bits);
  return std::bit_cast<T>(bits);
}

// Writes v little-endian at p.
template <class T>
  requires std::is_arithmetic_v<T>
void store_le(uint8_t* p, T v) {
  using U = typename detail::UnsignedOf<sizeof(T)>::type;
  U bits = std::bit_cast<U>(v);
  if constexpr (std::endian::native == std::endian::big) bits = detail::byte_swap(bits);
  std::memcpy(p, &bits, sizeof bits);
}

}  // namespace revaz::platform
