#pragma once

namespace zelt {

enum class JobResult {
  Done,
  Cancelled,    // the operator cancelled a choice; nothing was sent
  OpenFailed,   // the port did not open; nothing was sent
  WriteFailed,  // a write failed part-way; the port was closed
  Refused,      // the input was refused before the port opened
};

}  // namespace zelt
