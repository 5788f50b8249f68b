/*
 * Returns the paths that the build passes in as string macros.
 */
#include "support/test_paths.h"

namespace zelt::test {

const char* FixturesFolder() { return ZELT_TEST_FIXTURES; }
const char* ZeltDlPath() { return ZELT_DL_PATH; }
const char* PrinterSimPath() { return ZELT_PRINTER_SIM_PATH; }

}  // namespace zelt::test
