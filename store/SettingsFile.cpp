/*
 * Turns a settings tree into the scrambled settings file and back, and merges list sections from
 * one tree into another. Saving serializes the tree into memory, passes it through
 * SaveSecureStream into a second memory stream, and only then writes that body to the file.
 * Loading runs the same chain backwards. Seeds arrive as signed 32-bit values and go on as their
 * unsigned bit pattern.
 */
#include "SettingsFile.h"

#include <algorithm>
#include <vector>

#include "AnsiStrings.h"
#include "NumberText.h"
#include "ProgramPath.h"
#include "SecuredStore.h"

const char* const KestrelSettingsFileName = "krsettings.dat";

int32_t TSettingsHelper::GetSeed() const {
    throw EAbstractError();
}

// The base helper names the file after the program, while TKestrelSettingsHelper returns a fixed
// name.
std::string TSettingsHelper::GetFileName() const {
    return SettingsFileNameFor(ProgramFileName());
}

std::string TKestrelSettingsHelper::GetFileName() const {
    return KestrelSettingsFileName;
}

std::string SettingsFileNameFor(const std::string& programFileName) {
    const auto folderEnd = programFileName.find_last_of("\\:/");
    // Example: C:\Tools\report.v2.exe gives report.v2.dat. The folder is cut off first, so a dot
    // in a folder name is never taken for an extension, and a name with no dot just gets .dat
    // appended.
    std::string name = folderEnd == std::string::npos ? programFileName : programFileName.substr(folderEnd + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name + ".dat";
}

std::unique_ptr<TParamSection> LoadSettingsStream(TStream& source, int32_t seed) {
    TMemoryStream plain;
    LoadSecureStream(source, plain, static_cast<uint32_t>(seed));
    // LoadSecureStream leaves the position after the appended data, so it is reset here for the
    // tree to read from the start.
    plain.SetPosition(0);
    auto root = std::make_unique<TParamSection>("\\");
    root->LoadFromStream(plain);
    return root;
}

void SaveSettingsStream(const TParamSection& root, TStream& target, int32_t seed) {
    TMemoryStream plain;
    root.SaveToStream(plain);
    plain.SetPosition(0);
    SaveSecureStream(plain, target, static_cast<uint32_t>(seed));
}

std::unique_ptr<TParamSection> LoadSettingsFile(const std::string& fileName, int32_t seed) {
    TFileStream file(fileName, TFileMode::OpenReadShareDenyWrite);
    return LoadSettingsStream(file, seed);
}

void SaveSettingsFile(const std::string& fileName, const TParamSection& root, int32_t seed,
                      const TStreamFilter& filter) {
    // The whole body is built in memory first, so a fault in the tree never touches the file.
    TMemoryStream body;
    SaveSettingsStream(root, body, seed);
    ReplaceFileSafely(fileName, [&](TStream& file) {
        // A filter may wrap the file stream, and the wrapper is destroyed when the lambda returns.
        // With no filter, or a null result, the bytes go straight to the file.
        std::unique_ptr<TStream> filtered = filter ? filter(file) : nullptr;
        TStream& target = filtered ? *filtered : file;
        target.WriteBuffer(body.Memory(), body.GetSize());
    });
}

std::unique_ptr<TParamSection> TSettingsFileChange::Load(int32_t seed) {
    return LoadSettingsStream(FFile.Content(), seed);
}

void TSettingsFileChange::Save(const TParamSection& root, int32_t seed) {
    TMemoryStream body;
    SaveSettingsStream(root, body, seed);
    FFile.Replace([&](TStream& file) { file.WriteBuffer(body.Memory(), body.GetSize()); });
}

void CreateSettingsFile(const std::string& fileName, const TParamSection& root, int32_t seed) {
    TMemoryStream body;
    SaveSettingsStream(root, body, seed);
    ReplaceFileSafely(
        fileName, [&](TStream& file) { file.WriteBuffer(body.Memory(), body.GetSize()); }, TReplaceMode::CreateNew);
}

void MergeListSections(const TParamSection& source, TParamSection& target) {
    MergeListSection(source, target, "ScriptLibrary", "Script");
    MergeListSection(source, target, "EmailSettings", "Set");
}

void MergeListSection(const TParamSection& source, TParamSection& target, const std::string& sectionName,
                      const std::string& itemPrefix) {
    if (!source.SectionExists(sectionName))
        return;
    // A lookup without creating leaves the source as it is.
    TParamSection& sourceList = const_cast<TParamSection&>(source).GetSection(sectionName, false);
    TParamSection& targetList = target.GetSection(sectionName, true);

    // Only the target's items as they were before the merge are looked up.
    std::vector<std::pair<std::string, TParamSection*>> lookup;
    int64_t maxNumber = 0; // wider than an item number, so the next number never overflows
    // Items copied in by this merge never enter lookup, so two source items with the same name
    // both become new items when the target had none of that name.
    for (int i = 0; i < targetList.SectionCount(); ++i) {
        TParamSection& item = targetList.Sections(i);
        lookup.emplace_back(item.GetValue("Name").GetAsString(), &item);
        // The prefix itself is skipped, not compared.
        const std::string name = item.Name();
        const std::string suffix = name.size() > itemPrefix.size() ? name.substr(itemPrefix.size(), 255) : "";
        // Example: target items Script3 and Script7 give a maximum of 7, so unmatched source items
        // become Script8, Script9 and so on.
        maxNumber = std::max<int64_t>(maxNumber, StrToInt(suffix));
    }

    for (int i = 0; i < sourceList.SectionCount(); ++i) {
        TParamSection& item = sourceList.Sections(i);
        const std::string key = item.GetValue("Name").GetAsString();
        const auto found = std::find_if(lookup.begin(), lookup.end(),
                                        [&](const auto& entry) { return AnsiSameText(entry.first, key); });
        TParamSection* copy;
        if (found != lookup.end()) {
            copy = found->second;
            // A matched item is reused instead of a new numbered one being added. It is cleared
            // before the source's content is loaded into it.
            copy->Clear();
        } else {
            ++maxNumber;
            copy = &targetList.GetSection(itemPrefix + IntToStr(maxNumber), true);
        }
        copy->LoadFromSection(item);
    }
}
