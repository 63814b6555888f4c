// The stored forms of the tests: the text of each form a test reads lies in
// a form file of its own beside it (tests/FOLDER/forms/TEST/NAME.lfm), which
// the build compiles into the folder's test program (cmake/forms.cmake).
#pragma once

#include <string_view>

namespace test_support {

// The text of the form file AName.lfm below the forms folder of this test
// program's folder ("datacontrols/grid"), byte for byte.
const char* FormText(std::string_view AName);

}  // namespace test_support
