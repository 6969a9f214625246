#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "imaging/imaging.h"

namespace ombrelta::sandbox {

// The image library's calls as orders to a worker and replies back. An
// order's descriptors: the picture, then (copies) each copy's file.
enum class ImagingCall { kHeader = 1, kCopies = 2 };

// What make_copies() is given besides descriptors.
struct CopiesOrder {
  copymaker::HeaderFacts facts;
  std::vector<copymaker::Dimensions> sizes;  // one per copy's file, in order
  copymaker::Encoding encoding;
};

std::string header_order();
std::string copies_order(const CopiesOrder& order);
// Which call an order is; false for an order out of the protocol.
bool read_call(std::string_view order, ImagingCall& call);
bool read_copies_order(std::string_view order, CopiesOrder& copies);

std::string header_reply(const copymaker::HeaderResult& result);
bool read_header_reply(std::string_view reply, copymaker::HeaderResult& result);

std::string copies_reply(const copymaker::MadeCopies& made);
// Takes `copies` results at most: one per copy's file.
bool read_copies_reply(std::string_view reply, std::size_t copies, copymaker::MadeCopies& made);

}  // namespace ombrelta::sandbox
