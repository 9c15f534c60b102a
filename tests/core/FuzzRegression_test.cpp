// Replays every input that once made a fuzz target fail.
#include "FuzzTargets.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TestData.h"

namespace {

struct TTarget {
    const char* name;
    void (*run)(const uint8_t*, size_t);
};

const TTarget kTargets[] = {
    {"LoadSettings", fuzztargets::LoadSettings},   {"ParseTree", fuzztargets::ParseTree},
    {"ExpandLzh", fuzztargets::ExpandLzh},         {"RoundTripLzh", fuzztargets::RoundTripLzh},
    {"RoundTripTree", fuzztargets::RoundTripTree},
};

} // namespace

TEST(FuzzRegression, EveryRecordedInputPasses) {
    for (const auto& target : kTargets) {
        // A target without recorded inputs has no folder (git keeps no empty folders).
        const auto folder = testsupport::DataPath(std::string("fuzz/") + target.name);
        if (!std::filesystem::is_directory(folder))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            SCOPED_TRACE(entry.path().string());
            const auto bytes = testsupport::ReadBytes(entry.path());
            target.run(bytes.data(), bytes.size());
        }
    }
}

TEST(FuzzRegression, TargetsRunOnTheReferenceFiles) {
    // The seed corpora: every reference file passes through its target.
    const struct {
        const char* file;
        void (*run)(const uint8_t*, size_t);
    } seeds[] = {
        {"settings/kestrel-1234.dat", fuzztargets::LoadSettings},
        {"settings/kestrel-1234.tree", fuzztargets::ParseTree},
        {"settings/kestrel-1234.tree", fuzztargets::RoundTripTree},
        {"lzh/sixty.raw", fuzztargets::RoundTripLzh},
        {"lzh/abc.lzh", fuzztargets::ExpandLzh},
    };
    for (const auto& seed : seeds) {
        SCOPED_TRACE(seed.file);
        const auto bytes = testsupport::ReadBytes(testsupport::DataPath(seed.file));
        seed.run(bytes.data(), bytes.size());
    }
}
