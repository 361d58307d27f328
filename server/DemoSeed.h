#pragma once

class Store;

// The demo site "velmaron": its settings, members, products, makers, branches,
// several hundred contracts over two decades, a few refunds and two messages.
namespace demo {

inline constexpr const char* site = "velmaron";

// Does nothing when the demo site already exists.
void seed(const Store& store);

} // namespace demo
