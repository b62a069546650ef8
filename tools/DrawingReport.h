#pragma once

#include <string>

namespace plimsek {

class EntityCounts;

// What plimsek-inspect prints of the drawing now in the tables, loaded from
// `file`; `error` is the message of a load that failed, null when it did not.

// The tables themselves, entry by entry, for tests and for comparing drawings.
void PrintTable(const char* file, const std::string* error);

// A short summary of what is drawn and what is not, and why.
void PrintSummary(const char* file, const std::string* error, const EntityCounts& counts);

} // namespace plimsek
