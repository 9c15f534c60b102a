// The settings file: load and save of a settings tree through the scrambled LZH container, the
// per-form settings helpers that name the file and its seed, and the merge of list sections.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Classes.h"
#include "ParamStore.h"

// Names the settings file of a form and supplies its scrambling seed; stateless.
class TSettingsHelper {
public:
    virtual ~TSettingsHelper() = default;

    // Abstract: every concrete helper supplies its own seed.
    virtual int32_t GetSeed() const;
    // The bare file name, without a folder: the program file's name with ".dat" as extension.
    virtual std::string GetFileName() const;
    virtual bool HasMergeSource() const { return false; }
    virtual int32_t GetMergeSeed() const { return 0; }
    virtual std::string GetMergeFileName() const { return {}; }
    // Hooks for derived helpers; nothing calls them.
    virtual std::string GetExtraName() const { return {}; }
    virtual int32_t GetExtraValue() const { return 0; }
};

// The class reference a form names: creates a helper of that class.
using TSettingsHelperClass = std::function<std::unique_ptr<TSettingsHelper>()>;

template <class T> TSettingsHelperClass SettingsHelperClass() {
    return [] { return std::unique_ptr<TSettingsHelper>(std::make_unique<T>()); };
}

// The helper of the Kestrel loyalty plug-in's settings.
class TKestrelSettingsHelper : public TSettingsHelper {
public:
    static constexpr int32_t Seed = 0x2C6F93D1;

    int32_t GetSeed() const override { return Seed; }
    std::string GetFileName() const override;
};

extern const char* const KestrelSettingsFileName; // "krsettings.dat"

// The settings file name that belongs to a program file: folder dropped, extension replaced by ".dat".
std::string SettingsFileNameFor(const std::string& programFileName);

// Reads a settings file into a new root; raises "Cannot open file ..." when it cannot be opened and
// a stream or list error when its content is damaged or was written with another seed.
std::unique_ptr<TParamSection> LoadSettingsFile(const std::string& fileName, int32_t seed);

// Wraps the stream the file body is written to; lets tests put a failing stream in between.
using TStreamFilter = std::function<std::unique_ptr<TStream>(TStream&)>;

// Writes Root's tree to the file, replacing the old content only once the new one is complete on
// disk; on any failure the old file stays as it was and the error is passed on.
void SaveSettingsFile(const std::string& fileName, const TParamSection& root, int32_t seed,
                      const TStreamFilter& filter = nullptr);

// A settings file held for a change: loaded, changed and saved as one step that no other save of
// the file can come between, so that two programs changing different values both keep theirs.
// Raises EFCreateError when the file cannot be held (missing, read-only, busy, not a regular file).
class TSettingsFileChange {
public:
    explicit TSettingsFileChange(const std::string& fileName) : FFile(fileName) {}

    // The file as it is now; stream or list errors for damaged content, as LoadSettingsFile.
    std::unique_ptr<TParamSection> Load(int32_t seed);
    // As SaveSettingsFile; the file stays held until the object is destroyed.
    void Save(const TParamSection& root, int32_t seed);

private:
    TExclusiveFile FFile;
};

// Creates a new settings file; refuses, with "Cannot create file ... File exists", when a file of
// that name exists already or appears meanwhile.
void CreateSettingsFile(const std::string& fileName, const TParamSection& root, int32_t seed);

// The same container on streams: the whole file body from or to a stream.
std::unique_ptr<TParamSection> LoadSettingsStream(TStream& source, int32_t seed);
void SaveSettingsStream(const TParamSection& root, TStream& target, int32_t seed);

// Copies the list sections "ScriptLibrary" (items "Script<n>") and "EmailSettings" (items "Set<n>").
void MergeListSections(const TParamSection& source, TParamSection& target);

// Items are subsections named ItemPrefix and a number, identified by their String value "Name": a
// target item whose Name matches a source item (letter case ignored) becomes a copy of it, a source
// item with a new Name is appended under the next free number, other target items stay.
void MergeListSection(const TParamSection& source, TParamSection& target, const std::string& sectionName,
                      const std::string& itemPrefix);
