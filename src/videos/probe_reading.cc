// Reads the JSON that ffprobe prints of a video into its facts.
#include "videos/probe_reading.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

namespace ombrelta::videos {

namespace {

using nlohmann::json;

// The text at `key` of the object `j`; empty when absent or not a text.
std::string text_at(const json& j, const char* key) {
  // nlohmann's find returns end() on a value that is not an object, so a stray array or number
  // also gives empty text.
  const auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A number that ffprobe writes as a JSON number or as a text.
std::optional<double> number_at(const json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end()) return std::nullopt;
  // get<double> also takes integer and unsigned JSON numbers.
  if (it->is_number()) return it->get<double>();
  if (!it->is_string()) return std::nullopt;
  const std::string text = it->get<std::string>();
  double value = 0;
  // The whole text must be a finite number. "25.0" passes; "25 s", "" and "inf" do not (from_chars
  // reads "inf" as infinity, which isfinite rejects).
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// A whole number within 0 to `most`, or `fallback`.
int count_at(const json& j, const char* key, int most, int fallback) {
  const auto value = number_at(j, key);
  // 2.5, -1 or anything above most gives the fallback. Since most is at most 2^30 here, the cast
  // below stays within int.
  if (!value || *value < 0 || *value > most || *value != std::floor(*value)) return fallback;
  return static_cast<int>(*value);
}

// "30000/1001" or "4:3": both parts positive, or nothing.
std::optional<std::pair<int, int>> ratio(const std::string& text, char separator) {
  const std::size_t at = text.find(separator);
  if (at == std::string::npos) return std::nullopt;
  int a = 0, b = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  // Each side must fill its part exactly: "30000/1001" gives {30000, 1001}, while "0/0", "1:0" and
  // "16:9x" give nothing.
  const auto first = std::from_chars(begin, begin + at, a);
  const auto second = std::from_chars(begin + at + 1, end, b);
  if (first.ec != std::errc() || first.ptr != begin + at || second.ec != std::errc() ||
      second.ptr != end || a <= 0 || b <= 0)
    return std::nullopt;
  return std::pair{a, b};
}

// The bits of one sample: ffprobe's own count when it gives one, else the
// number in the pixel format's name ("yuv420p10le", "p010le").
int bit_depth(const json& stream, const std::string& pixel_format) {
  const int raw = count_at(stream, "bits_per_raw_sample", 64, 0);
  // An absent or zero bits_per_raw_sample falls back to the digits in the name.
  if (raw > 0) return raw;
  const auto last_digit = pixel_format.find_last_of("0123456789");
  if (last_digit == std::string::npos) return 8;
  // For "yuv420p10le" the last digit is at 8 and the last non-digit before it at 6, so the digits
  // are "10" and the depth is 10. For "p010le" they are "010", so 10. For "yuv420p" they are
  // "420", which is outside 9 to 16, so 8.
  const auto first_digit = pixel_format.find_last_not_of("0123456789", last_digit) + 1;
  int digits = 0;
  std::from_chars(pixel_format.data() + first_digit, pixel_format.data() + last_digit + 1, digits);
  return digits >= 9 && digits <= 16 ? digits : 8;
}

// The turn of a player, to the nearest quarter: the display matrix of the
// stream's side data, else its "rotate" tag.
int rotation(const json& stream) {
  std::optional<double> degrees;
  const auto side = stream.find("side_data_list");
  if (side != stream.end() && side->is_array()) {
    // When several Display Matrix items exist, the last one wins. One without a readable rotation
    // leaves degrees empty, so the tag is still tried.
    for (const json& item : *side) {
      if (item.is_object() && text_at(item, "side_data_type") == "Display Matrix")
        degrees = number_at(item, "rotation");
    }
  }
  const auto tags = stream.find("tags");
  if (!degrees && tags != stream.end() && tags->is_object()) degrees = number_at(*tags, "rotate");
  // Turns beyond ±3600 degrees are ignored as 0 before rounding.
  if (!degrees || std::fabs(*degrees) > 3600) return 0;
  const long quarters = std::lround(*degrees / 90.0);
  // -90 gives quarters -1, and ((-1 % 4) + 4) % 4 = 3, so 270. 450 gives 5 and so 90. 45 rounds
  // half away from zero to 1, so 90.
  return static_cast<int>(((quarters % 4) + 4) % 4) * 90;
}

double frame_rate(const json& stream) {
  // avg_frame_rate is tried first, then r_frame_rate. 30000/1001 gives about 29.97, and neither
  // one readable gives 0.
  for (const char* key : {"avg_frame_rate", "r_frame_rate"}) {
    if (const auto r = ratio(text_at(stream, key), '/')) return double(r->first) / r->second;
  }
  return 0;
}

VideoStream video_stream(const json& stream, int index) {
  VideoStream video;
  video.index = index;
  video.codec = text_at(stream, "codec_name");
  video.profile = text_at(stream, "profile");
  // A width or height that is not whole, is negative or is above 2^30 reads as 0.
  video.width = count_at(stream, "width", 1 << 30, 0);
  video.height = count_at(stream, "height", 1 << 30, 0);
  // A missing ratio, or one with a zero part, leaves the aspect fields as VideoStream has them.
  if (const auto shape = ratio(text_at(stream, "sample_aspect_ratio"), ':')) {
    video.aspect_width = shape->first;
    video.aspect_height = shape->second;
  }
  video.pixel_format = text_at(stream, "pix_fmt");
  video.bit_depth = bit_depth(stream, video.pixel_format);
  video.rotation = rotation(stream);
  video.frame_rate = frame_rate(stream);
  video.transfer = text_at(stream, "color_transfer");
  video.primaries = text_at(stream, "color_primaries");
  video.matrix = text_at(stream, "color_space");
  return video;
}

// attached_pic must be exactly 1; if it is absent or has any other value, the stream is not a
// cover.
bool is_cover_picture(const json& stream) {
  const auto disposition = stream.find("disposition");
  return disposition != stream.end() && disposition->is_object() &&
         count_at(*disposition, "attached_pic", 1, 0) == 1;
}

// The first location tag among `tags`, in ISO 6709: QuickTime's and
// Android's "location", "location-eng", Apple's
// "com.apple.quicktime.location.ISO6709".
std::string location(const json& tags) {
  if (!tags.is_object()) return "";
  // nlohmann::json keeps object keys sorted, so "first" means in that order:
  // "com.apple.quicktime.location.ISO6709" comes before "location". Keys are compared in
  // lowercase, and empty or non-text values are skipped.
  for (const auto& [key, value] : tags.items()) {
    std::string lower = key;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool place = lower == "location" || lower.starts_with("location-") ||
                       lower.find("iso6709") != std::string::npos;
    if (place && value.is_string() && !value.get<std::string>().empty())
      return value.get<std::string>();
  }
  return "";
}

}  // namespace

ProbeReading read_probe(std::string_view text) {
  // Parsed without exceptions: bad text gives a discarded value instead of throwing.
  const json probe = json::parse(text, nullptr, false);
  if (probe.is_discarded() || !probe.is_object())
    return {std::nullopt, "the probe's output is not JSON"};
  const auto format = probe.find("format");
  if (format == probe.end() || !format->is_object())
    return {std::nullopt, "the probe found no container"};

  VideoFacts facts;
  facts.container = text_at(*format, "format_name");
  // The container's duration comes first; a chosen video stream's duration fills it only when the
  // container has none.
  facts.seconds = number_at(*format, "duration");
  if (const auto tags = format->find("tags"); tags != format->end())
    facts.location = location(*tags);

  const auto streams = probe.find("streams");
  if (streams != probe.end() && streams->is_array()) {
    int position = 0;
    for (const json& stream : *streams) {
      // A stream's index is its own whole "index" within 0 to 2^20, else its place in the array.
      // position counts non-objects too, so that fallback stays in step with the array.
      const int index =
          stream.is_object() ? count_at(stream, "index", 1 << 20, position) : position;
      ++position;
      if (!stream.is_object()) continue;
      const std::string type = text_at(stream, "codec_type");
      // Only the first video stream that is not a cover picture and the first audio stream are
      // kept; later ones are skipped.
      if (type == "video" && !facts.video && !is_cover_picture(stream)) {
        facts.video = video_stream(stream, index);
        if (!facts.seconds) facts.seconds = number_at(stream, "duration");
      } else if (type == "audio" && !facts.audio) {
        facts.audio = AudioStream{index, text_at(stream, "codec_name")};
      }
      // The container's tags take precedence. After them, each stream's tags are tried in order
      // until a location is found.
      if (const auto tags = stream.find("tags"); facts.location.empty() && tags != stream.end())
        facts.location = location(*tags);
    }
  }
  // A negative length from either source is dropped, which leaves seconds empty.
  if (facts.seconds && (*facts.seconds < 0 || !std::isfinite(*facts.seconds)))
    facts.seconds.reset();
  return {facts, ""};
}

}  // namespace ombrelta::videos
