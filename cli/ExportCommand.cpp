#include <ostream>

#include "Classes.h"
#include "Commands.h"
#include "JsonTree.h"

void ExportCommand(TCliSession& session, const std::string& outFile) {
    const std::unique_ptr<TParamSection> tree = session.Open();
    const std::string text = TreeToJsonText(*tree);
    if (outFile.empty() || outFile == "-") {
        session.Out() << text;
        return;
    }
    try {
        // A half-written export must not pass for a whole one in a roll-out; a pipe or device
        // (/dev/stdout, a FIFO) is written into as it is.
        ReplaceFileSafely(
            outFile, [&](TStream& stream) { stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size())); },
            TReplaceMode::ReplaceOrWriteInto);
    } catch (const Exception& e) {
        throw ECliError(ExitFailure, "Не удалось записать \"" + outFile + "\": " + e.Message());
    }
}
