// Fonts and colours of the GUI layer as Qt sees them.
#pragma once

#include <QColor>
#include <QFont>

#include "platform/gui/Graphics.h"

// Resolves system colours through the application palette.
QColor ColorToQColor(TColor color);
QFont ToQFont(const TFont& font);
// Takes the description of a Qt font (used for dialogs that Qt builds itself); the colour stays.
void AssignQFont(TFont& target, const QFont& font);
