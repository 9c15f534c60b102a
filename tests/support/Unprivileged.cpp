/*
 * Runs test code in a forked child as the nobody account when this process is root, and returns
 * the child's text through a pipe. The parent reads until the child's end closes, then waits for
 * the child; an abnormal exit replaces the text with a failure message. The folder and owner
 * helpers prepare files so that nobody meets their own permission bits.
 */
#include "Unprivileged.h"

#include <cerrno>
#include <string>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

bool IsRoot() {
    return ::geteuid() == 0;
}

bool BecomeNobody() {
    // The groups are dropped before setuid, because once setuid has run the process no longer has
    // the right to change them.
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobodyGid) == 0 && ::setuid(kNobodyUid) == 0;
}

std::string RunUnprivileged(const std::function<std::string()>& body) {
    int pipe[2];
    if (::pipe(pipe) != 0)
        return "pipe failed";
    const pid_t pid = ::fork();
    if (pid < 0)
        return "fork failed";
    if (pid == 0) {
        ::close(pipe[0]);
        std::string result = IsRoot() && !BecomeNobody() ? "cannot become nobody" : body();
        size_t written = 0;
        while (written < result.size()) {
            const ssize_t n = ::write(pipe[1], result.data() + written, result.size() - written);
            if (n <= 0)
                break;
            written += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string result;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
        // A read interrupted by a signal is retried rather than taken as the end of the data.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        result.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Any exit other than a normal status 0 replaces what the child wrote.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child process failed (status " + std::to_string(status) + ")";
    return result;
}

void OpenFolderToAll(const std::string& folder) {
    ::chmod(folder.c_str(), 0755);
}

void GiveToNobody(const std::string& file) {
    if (IsRoot())
        (void)::lchown(file.c_str(), kNobodyUid, kNobodyGid);
}

} // namespace testsupport
