// Fonts and colours of the GUI layer as Qt sees them.
#pragma once

#include <string>

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>

#include "platform/gui/Graphics.h"

// Resolves system colours through the application palette.
QColor ColorToQColor(TColor color);
QFont ToQFont(const TFont& font);

// Pictures by resource name (see TImage::SetPicture); a null picture for an unknown name.
QIcon IconOfResource(const std::string& name);
QPixmap PictureOfResource(const std::string& name);
