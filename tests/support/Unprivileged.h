// Permission tests when the suite runs as root (as CI does): root ignores permission bits, so what
// an ordinary user meets is tried in a child process that has become the unprivileged "nobody".
#pragma once

#include <functional>
#include <string>

#include <sys/types.h>

namespace testsupport {

constexpr uid_t kNobodyUid = 65534;
constexpr gid_t kNobodyGid = 65534;

bool IsRoot();

// Drops this process's rights to those of nobody; false when the system refuses. For a child
// process between fork and exec or work of its own.
bool BecomeNobody();

// Runs body in a child process: as nobody when this process is root, else as this user. Returns
// what body returned, or a text saying how the child failed. body runs in a copy of the process
// after fork: it must not use the test framework's assertions, only return its findings.
std::string RunUnprivileged(const std::function<std::string()>& body);

// Lets nobody into a folder that root made private (as scratch folders are).
void OpenFolderToAll(const std::string& folder);
// Makes nobody the owner of a file when this process is root, so that the file's own permission
// bits are what a test of nobody meets.
void GiveToNobody(const std::string& file);

} // namespace testsupport
