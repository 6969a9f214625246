#pragma once

// The ways list_stops and find_text do their work, each whole on its own:
// eight bytes at a time in a 64-bit word, and sixteen at a time with SSE2
// where the processor has it. The public functions (byte_scan.h) pick the
// fastest; the tests hold every way against a plain byte loop.

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__) || defined(_M_X64)
#define OMBRELTA_SSE2 1
#endif

namespace ombrelta::byte_scan_paths {

std::size_t list_stops_words(const char* p, std::size_t n, char a, char b, char c,
                             std::uint16_t* stops);
const char* find_text_words(const char* p, const char* end, std::string_view text);

#ifdef OMBRELTA_SSE2
std::size_t list_stops_sse2(const char* p, std::size_t n, char a, char b, char c,
                            std::uint16_t* stops);
const char* find_text_sse2(const char* p, const char* end, std::string_view text);
#endif

}  // namespace ombrelta::byte_scan_paths
