// A second process for the Windows lock cases: takes the lock FOLDER NAME,
// answers 'H' (held) or 'N' on its output, and gives it back once a byte
// arrives on its input or the input ends.
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "config/link/connection_lock.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: link_lock_holder FOLDER NAME\n", stderr);
    return 2;
  }
  tarvo::link::ConnectionLock lock(std::filesystem::path(argv[1]), argv[2], std::chrono::milliseconds(0));
  std::fputc(lock.outcome() == tarvo::link::LockOutcome::kHeld ? 'H' : 'N', stdout);
  std::fflush(stdout);
  std::fgetc(stdin);
  lock.Release();
  return 0;
}
