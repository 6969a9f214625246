// The decode floor of bench/copies: each JPEG decoded once, shrunk on load
// as far as its largest copy allows (1/8, 1/4 or 1/2 where the decoded
// picture is still at least that copy's size), to nothing, JOBS pictures at
// once, one libvips thread each. What no program making copies of these
// pictures with libjpeg can go below. A picture of another format (the
// HEIC pictures of the phone set) is decoded whole, as libvips decodes it.
//
//   ombrelta-decode-floor [--jpeg] JOBS WIDTH HEIGHT PICTURE...
//
// WIDTH x HEIGHT is the box of the largest copy (a picture is never
// enlarged); with --jpeg each decoded picture is also encoded as a JPEG of
// quality 85 into memory and dropped: the floor of a rendition. Prints the
// number of pictures decoded.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include <vips/vips8>

namespace {

using vips::VImage;

// The largest shrink whose decoded picture still holds the copy that fits
// the picture of `width` x `height` inside the box, never enlarged.
int shrink_for(int width, int height, int box_width, int box_height) {
  const double scale = std::min({1.0, double(box_width) / width, double(box_height) / height});
  const int need_width = std::max(1, int(width * scale + 0.5));
  const int need_height = std::max(1, int(height * scale + 0.5));
  int shrink = 8;
  const auto shrunk = [](int side, int by) { return (side + by - 1) / by; };
  while (shrink > 1 &&
         (shrunk(width, shrink) < need_width || shrunk(height, shrink) < need_height)) {
    shrink /= 2;
  }
  return shrink;
}

void decode(const std::string& path, int box_width, int box_height, bool jpeg) {
  const VImage header = VImage::new_from_file(path.c_str());
  const bool is_jpeg = std::string(header.get_string("vips-loader")) == "jpegload";
  const int shrink =
      is_jpeg ? shrink_for(header.width(), header.height(), box_width, box_height) : 1;
  vips::VOption* options = VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL);
  if (is_jpeg) options->set("shrink", shrink);
  const VImage picture = VImage::new_from_file(path.c_str(), options);
  if (jpeg) {
    VipsBlob* encoded = picture.jpegsave_buffer(VImage::option()->set("Q", 85)->set("strip", true));
    vips_area_unref(VIPS_AREA(encoded));
  } else {
    picture.avg();  // every pixel decoded, nothing kept
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool jpeg = argc > 1 && std::string(argv[1]) == "--jpeg";
  if (jpeg) {
    --argc;
    ++argv;
  }
  if (VIPS_INIT(argv[0]) != 0 || argc < 5) {
    std::fprintf(stderr, "usage: ombrelta-decode-floor [--jpeg] JOBS WIDTH HEIGHT PICTURE...\n");
    return 2;
  }
  vips_concurrency_set(1);
  vips_cache_set_max(0);
  const int jobs = std::max(1, std::atoi(argv[1]));
  const int box_width = std::atoi(argv[2]);
  const int box_height = std::atoi(argv[3]);
  const std::vector<std::string> pictures(argv + 4, argv + argc);
  std::atomic<std::size_t> next{0};
  std::atomic<int> failed{0};
  std::vector<std::thread> workers;
  for (int j = 0; j < jobs; ++j) {
    workers.emplace_back([&] {
      for (std::size_t i; (i = next++) < pictures.size();) {
        try {
          decode(pictures[i], box_width, box_height, jpeg);
        } catch (const vips::VError& e) {
          std::fprintf(stderr, "%s: %s\n", pictures[i].c_str(), e.what());
          ++failed;
        }
        vips_thread_shutdown();
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  std::printf("%zu pictures decoded\n", pictures.size() - failed);
  return failed == 0 ? 0 : 1;
}
