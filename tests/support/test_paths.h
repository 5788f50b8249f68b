#pragma once

namespace zelt::test {

// Where this checkout's sample files and this build's programs are. The paths are
// compiled into one small source of their own rather than into every test file: a
// test's object is then the same in any clone, and the compiler cache finds it there.
const char* FixturesFolder();
const char* ZeltDlPath();      // empty in a build without zelt-dl
const char* PrinterSimPath();  // empty in a build without zelt-printer-sim

}  // namespace zelt::test
