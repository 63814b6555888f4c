// The stored form texts of the controls' own forms: the form files
// controls/forms/NAME.lfm, built into the library (cmake/forms.cmake).
#pragma once

#include <string_view>

// The text of the form file forms/AName.lfm ("grid_filter").
const char* ControlsFormText(std::string_view AName);
