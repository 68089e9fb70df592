// A library that a test loads into the product before all others (LD_PRELOAD,
// POSIX only): the process's first look at its working folder faults, before
// the run has done anything but set up its last line of defence.
#include <cstddef>
#include <cstdint>

extern "C" __attribute__((visibility("default"))) char* getcwd(char*, std::size_t) {
  volatile int* const nowhere = reinterpret_cast<volatile int*>(static_cast<std::uintptr_t>(8));
  *nowhere = 1;
  return nullptr;
}
