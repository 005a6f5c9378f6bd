// Runs a check with the rights of an ordinary user, for tests of what permissions deny.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

// Permissions bind root to nothing, so as root `check` runs in a child process that has given
// up root for an ordinary user (65534, "nobody"). `check` returns what went wrong, if anything.
inline void ExpectAsOrdinaryUser(const std::function<std::string()>& check) {
  if (geteuid() != 0) {
    EXPECT_EQ(check(), "");
    return;
  }
  EXPECT_EXIT(
      {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        const std::string wrong = check();
        fprintf(stderr, "%s\n", wrong.c_str());
        _exit(wrong.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
