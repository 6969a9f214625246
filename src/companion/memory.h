#pragma once

namespace ombrelta::companion {

// Makes the C library give the large buffers of a decoded picture back to
// the system as soon as they are freed. By default glibc keeps them, in a
// heap of each thread that decoded one, once it has freed the first: memory
// would then follow the number of threads times the largest pictures twice
// over, not the pictures being worked on. Call it first thing.
void give_back_large_buffers();

}  // namespace ombrelta::companion
