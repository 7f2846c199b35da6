#pragma once
// The programs that hold the database password in memory switch core dumps off before they
// read it: a crash must not leave the password in a core file, and with the process marked
// not dumpable no other process of the same user can read its memory either.

namespace process {

// Core file size 0 and the process not dumpable. True when both took effect.
[[nodiscard]] bool disableCoreDumps();

} // namespace process
