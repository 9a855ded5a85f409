// Test support: a sandbox that refuses one system call, as the seccomp profiles of container
// runtimes do with calls newer than they know. InAChildWithout runs body in a child process
// whose seccomp filter (libseccomp) answers the named call with the error number answer, and
// returns what body returns (at most 64 KiB of text). nullopt when the system does not know
// the call or no filter can be installed here.
#pragma once

#include <seccomp.h>

#include <functional>
#include <optional>
#include <string>

#include "support/ChildAnswer.h"

namespace qbtest {

inline std::optional<std::string> InAChildWithout(const char* systemCall, int answer,
                                                  const std::function<std::string()>& body)
{
    return AnswerFromAChild([&]() -> std::optional<std::string> {
        const int number = seccomp_syscall_resolve_name(systemCall);
        if (number == __NR_SCMP_ERROR) return std::nullopt;
        scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
        if (!filter) return std::nullopt;
        const bool loaded =
            seccomp_rule_add(filter, SCMP_ACT_ERRNO(answer), number, 0) == 0 && seccomp_load(filter) == 0;
        seccomp_release(filter);
        if (!loaded) return std::nullopt;
        return body();
    });
}

}  // namespace qbtest
