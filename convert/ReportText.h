#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace plimsek::convert {

// 1234567 as "1,234,567".
std::string Number(std::int64_t n);

// "12 TEXT, 3 HATCH": counts by kind, the most frequent first.
std::string KindList(const std::map<std::string, std::int64_t>& kinds);

} // namespace plimsek::convert
