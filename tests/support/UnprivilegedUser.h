#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

constexpr uid_t unprivilegedUser = 65534;   // nobody

// Runs the work on a thread of its own as an unprivileged user and returns when it ends: tests run as
// root, whom file modes and user checks do not stop. The raw system calls change the credentials of
// that thread only.
inline void asUnprivilegedUser(const std::function<void()>& work)
{
    std::thread confined([&work] {
        ASSERT_EQ(::syscall(SYS_setresgid, unprivilegedUser, unprivilegedUser, unprivilegedUser), 0) << std::strerror(errno);
        ASSERT_EQ(::syscall(SYS_setresuid, unprivilegedUser, unprivilegedUser, unprivilegedUser), 0) << std::strerror(errno);
        work();
    });
    confined.join();
}
