// The 16x16 picture of the main window and the application: a small home computer with a colour
// screen.
#pragma once

#include "forms.h"

const TIcon& LumbrekIcon();
