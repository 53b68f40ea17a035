#pragma once

// The pages' translation contexts live with the field table on the device
// floor, which carries most of the pages' texts; the pages name them here.

#include "config/device/page_contexts.h"

namespace tarvo::pages {
namespace contexts = ::tarvo::device::contexts;
}  // namespace tarvo::pages
