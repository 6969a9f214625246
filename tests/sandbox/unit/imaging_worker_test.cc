// The image library in its real worker program: calls and results over
// the socket, copies written into the files the parent opened, and the
// worker confined once libvips has started.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "sandbox/imaging_client.h"
#include "sandbox/imaging_orders.h"
#include "support/files.h"

namespace ombrelta::sandbox {
namespace {

using copymaker::CopyResult;
using copymaker::CopyTarget;
using copymaker::Dimensions;
using copymaker::HeaderFacts;
using copymaker::PictureFormat;
using ombrelta::testing::TempDir;

// The real worker program and the module it loads, both from build macros, so these tests run the
// actual image library.
const WorkerCommand kImagingWorker{OMBRELTA_IMAGING_WORKER, OMBRELTA_IMAGING_MODULE};
const std::string kPhoto = OMBRELTA_FIXTURES "/orient-6.jpg";

// O_CLOEXEC keeps the descriptor from being inherited across an exec; mode 0600 applies only when
// O_CREAT creates the file.
companion::UniqueFd open_file(const std::string& path, int flags) {
  return companion::UniqueFd(open(path.c_str(), flags | O_CLOEXEC, 0600));
}

TEST(ImagingWorker, ReadsHeadersAndWritesCopiesIntoTheFilesGiven) {
  SandboxImaging imaging(kImagingWorker, 1, ImagingLimits{0, 30}, {});
  const companion::UniqueFd photo = open_file(kPhoto, O_RDONLY);
  // The picture reaches the worker as an open descriptor, not a path, since the worker cannot open
  // files itself once the library has started, as the next test checks.
  const copymaker::HeaderResult header = imaging.read_header(photo.get());
  ASSERT_TRUE(header.facts) << header.error;
  EXPECT_EQ(header.facts->format, PictureFormat::kJpeg);
  TempDir dir;
  const companion::UniqueFd small = open_file(dir / "small", O_RDWR | O_CREAT);
  const companion::UniqueFd tiny = open_file(dir / "tiny", O_RDWR | O_CREAT);
  const Dimensions size = header.facts->size;
  // The two targets are a quarter and an eighth of the picture's size each way, written into files
  // the test opened, so the copies land where the parent chose.
  const copymaker::MadeCopies made =
      imaging.make_copies(photo.get(), *header.facts,
                          {CopyTarget{{size.width / 4, size.height / 4}, small.get()},
                           CopyTarget{{size.width / 8, size.height / 8}, tiny.get()}},
                          copymaker::Encoding{}, {});
  EXPECT_EQ(made.error, "");
  ASSERT_EQ(made.copies.size(), 2u);
  for (const char* name : {"small", "tiny"}) {
    const std::string bytes = ombrelta::testing::read_file(dir / name);
    ASSERT_GE(bytes.size(), 2u) << name;
    // Every JPEG begins with the SOI marker FF D8, so these two bytes show a JPEG was written into
    // each file.
    EXPECT_EQ(bytes.substr(0, 2), "\xff\xd8") << name;
  }
  // Each copy's own state is checked besides the overall error, because a reply can report one
  // copy failed while another was written.
  for (const CopyResult& copy : made.copies) EXPECT_EQ(copy.state, CopyResult::State::kWritten);
  // Not a picture: the library's reason, from the worker.
  const companion::UniqueFd text = open_file(OMBRELTA_FIXTURES "/notes.jpg.txt", O_RDONLY);
  // A file that is not a picture gives an error text from the worker, not an ended worker.
  EXPECT_EQ(imaging.read_header(text.get()).error, "not a JPEG or GIF picture");
}

// The reply carries the text of the error the open got in the worker; EPERM shows the confinement
// is in force after the library started.
TEST(ImagingWorker, CannotOpenAFileOnceTheLibraryHasStarted) {
  WorkerPool pool(kImagingWorker, 1, WorkLimits{std::nullopt, 30}, {});
  const OrderResult opened = pool.probe_open(kPhoto);
  ASSERT_EQ(opened.status, OrderResult::Status::kDone) << opened.reason;
  EXPECT_EQ(opened.reply, "Operation not permitted");
}

// A module that cannot be loaded fails the worker's start; the first call reports it with a fixed
// prefix.
TEST(ImagingWorker, AModuleWhoseLibraryCannotStartIsNamed) {
  SandboxImaging imaging({OMBRELTA_IMAGING_WORKER, "/nonexistent/libombrelta-imaging.so"}, 1,
                         ImagingLimits{0, 30}, {});
  const companion::UniqueFd photo = open_file(kPhoto, O_RDONLY);
  EXPECT_TRUE(imaging.read_header(photo.get()).error.starts_with("cannot load the image library"));
}

// Orders and replies are built and read by plain functions, so the wire format is checked without
// a worker.
TEST(ImagingOrders, ReadBackWhatWasWrittenAndRefuseWhatWasNot) {
  const CopiesOrder order{HeaderFacts{PictureFormat::kGif, {640, 480}, 600},
                          {{160, 120}, {16, 12}},
                          copymaker::Encoding{70, true}};
  CopiesOrder read;
  ImagingCall call;
  const std::string bytes = copies_order(order);
  ASSERT_TRUE(read_call(bytes, call) && read_copies_order(bytes, read));
  EXPECT_EQ(call, ImagingCall::kCopies);
  EXPECT_EQ(read.facts, order.facts);
  EXPECT_EQ(read.sizes, order.sizes);
  EXPECT_EQ(read.encoding.quality, 70);
  EXPECT_TRUE(read.encoding.keep_metadata);
  // Every proper prefix, from zero bytes to one byte short, must be refused, and so must one extra
  // byte: only the exact length is accepted.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    EXPECT_FALSE(read_copies_order(bytes.substr(0, cut), read)) << cut;
  }
  EXPECT_FALSE(read_copies_order(bytes + "x", read));

  copymaker::HeaderResult header;
  // A header reply carries either facts or an error text. Reusing header shows that a reply
  // without facts clears the facts an earlier read filled in.
  ASSERT_TRUE(read_header_reply(header_reply({order.facts, ""}), header));
  EXPECT_EQ(header.facts, order.facts);
  ASSERT_TRUE(read_header_reply(header_reply({std::nullopt, "broken"}), header));
  EXPECT_FALSE(header.facts);
  EXPECT_EQ(header.error, "broken");

  copymaker::MadeCopies made;
  const copymaker::MadeCopies sent{"",
                                   {CopyResult{CopyResult::State::kWritten, ""},
                                    CopyResult{CopyResult::State::kFailed, "disk full"}}};
  // The reader is told how many copies were ordered; two states and their reasons come back
  // intact.
  ASSERT_TRUE(read_copies_reply(copies_reply(sent), 2, made));
  EXPECT_EQ(made.copies[1].why, "disk full");
  EXPECT_EQ(made.copies[0].state, CopyResult::State::kWritten);
  // A reply for more copies than were ordered is out of the protocol.
  EXPECT_FALSE(read_copies_reply(copies_reply(sent), 1, made));
}

}  // namespace
}  // namespace ombrelta::sandbox
