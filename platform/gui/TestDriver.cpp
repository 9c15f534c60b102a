// The driver's answers that need no toolkit: what the layer's own dialogs are.
#include "platform/gui/TestDriver.h"

#include "platform/gui/Dialogs.h"

namespace TestDriver {

std::string DialogKind(const TForm* form) {
    return StandardDialogKind(form);
}

std::string DialogIcon(const TForm* form) {
    const auto* image = dynamic_cast<const TImage*>(form ? form->FindComponent("Image") : nullptr);
    const std::string prefix = "system/";
    if (!image || !image->HasPicture() || image->Picture().rfind(prefix, 0) != 0)
        return std::string();
    return image->Picture().substr(prefix.size());
}

} // namespace TestDriver
