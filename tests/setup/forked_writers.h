// The two writers of two_writers.h as child processes of the test. Linux
// only: the children come from fork.
#pragma once

#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "setup/two_writers.h"

namespace tarvo::setup::test {

// Writers 'A' and 'B' store `count` numbers each at once, each through a
// Store of its own in a process of its own; whether both stored them all.
template <typename Store>
::testing::AssertionResult StoreFromTwoProcesses(const std::string& path, int count) {
  const auto writer = [&path, count](char prefix) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::_exit(StoreNumbers<Store>(path, prefix, count) == 0 ? 0 : 1);
    }
    return child;
  };
  const pid_t first = writer('A');
  const pid_t second = writer('B');
  if (first <= 0 || second <= 0) {
    return ::testing::AssertionFailure() << "fork failed";
  }
  for (const pid_t child : {first, second}) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      return ::testing::AssertionFailure() << "writer " << child << " did not store every number";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace tarvo::setup::test
