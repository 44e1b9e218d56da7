// Base64 of RFC 4648 without line breaks, into caller buffers.
#include <cstring>

#include "firmware/foundation/ke_util.h"

namespace {

// The 64 characters in value order; position equals the six-bit value.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of one character; '=' and characters outside the alphabet count as 0.
uint32_t sextet(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<uint32_t>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 0;
}

}  // namespace

uint32_t base64_encode(const void* data, uint32_t length, char* buf, uint32_t size) {
  if (data == nullptr) length = 0;
  // Four characters per started group of three bytes, so length 5 needs 8.
  const uint64_t needed = 4ull * ((static_cast<uint64_t>(length) + 2) / 3);
  const uint32_t result = static_cast<uint32_t>(needed);
  if (buf == nullptr) size = 0;
  if (size != 0) std::memset(buf, 0, size);
  // `buf` must be at least one byte longer than the text, and the memset supplies the terminating
  // NUL. Too small a buffer, or a null one, gets the required length back with nothing encoded.
  if (buf == nullptr || static_cast<uint64_t>(size) <= needed) return result;

  const auto* in = static_cast<const unsigned char*>(data);
  char* out = buf;
  for (uint32_t i = 0; i < length; i += 3) {
    const uint32_t b0 = in[i];
    // Missing bytes of the last group count as zero before '=' overwrites their characters.
    const uint32_t b1 = i + 1 < length ? in[i + 1] : 0;
    const uint32_t b2 = i + 2 < length ? in[i + 2] : 0;
    const uint32_t bits = (b0 << 16) | (b1 << 8) | b2;
    *out++ = kAlphabet[(bits >> 18) & 0x3F];
    *out++ = kAlphabet[(bits >> 12) & 0x3F];
    *out++ = kAlphabet[(bits >> 6) & 0x3F];
    *out++ = kAlphabet[bits & 0x3F];
  }
  // Length 4 leaves one byte in the last group, which ends "xx==".
  if (length % 3 == 1) {
    out[-2] = '=';
    out[-1] = '=';
  } else if (length % 3 == 2) {
    out[-1] = '=';
  }
  return result;
}

uint32_t base64_decode(const char* text, void* buf, uint32_t size) {
  const std::size_t n = text != nullptr ? std::strlen(text) : 0;
  // A length that is not a multiple of 4 answers 0 and zeroes the buffer.
  if (n % 4 != 0 || n / 4 * 3 > UINT32_MAX) {
    if (buf != nullptr && size != 0) std::memset(buf, 0, size);
    return 0;
  }
  uint32_t result = static_cast<uint32_t>(n / 4 * 3);
  if (buf == nullptr) size = 0;
  if (size != 0) std::memset(buf, 0, size);
  // The check uses the size before padding is subtracted, so the buffer needs room for three bytes
  // per group.
  if (result == 0 || size < result) return result;

  // "TWE=" gives 3 - 1 = 2 bytes.
  if (text[n - 1] == '=') --result;
  if (text[n - 2] == '=') --result;

  auto* out = static_cast<unsigned char*>(buf);
  uint32_t written = 0;
  for (std::size_t i = 0; i < n && written < result; i += 4) {
    const uint32_t bits = (sextet(text[i]) << 18) | (sextet(text[i + 1]) << 12) |
                          (sextet(text[i + 2]) << 6) | sextet(text[i + 3]);
    // `written < result` stops before the bytes that stand for padding.
    for (int shift = 16; shift >= 0 && written < result; shift -= 8) {
      out[written++] = static_cast<unsigned char>(bits >> shift);
    }
  }
  return result;
}
