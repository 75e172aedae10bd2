// Whether the tests run as the Windows build (under Wine), for the few tests that exercise what
// only one kind of system can do.
#pragma once

namespace revaz::test {

bool is_windows_build();

}  // namespace revaz::test
