#pragma once

namespace plimsek {

// Copies polylines 1..100 of SourcePoints into DrawPoints: long ones first,
// then medium, then short, each group in file order.
void BuildDrawOrder();

} // namespace plimsek
