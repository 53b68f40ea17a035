#pragma once

// The translation contexts of the pages, for the tables that carry the
// pages' own texts (labels, units, list entries) outside the widgets, so
// that they share the pages' translations. QT_TRANSLATE_NOOP marks the texts
// for the translation tools without Qt.

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(context, text) text
#endif

namespace tarvo::device::contexts {

inline constexpr const char* kInput = "tarvo::pages::InputProp";
inline constexpr const char* kOutput = "tarvo::pages::OutputProp";
inline constexpr const char* kLimit = "tarvo::pages::LimitProp";
inline constexpr const char* kModChk = "tarvo::pages::ModChk";
inline constexpr const char* kMode = "tarvo::pages::PModeProp";
inline constexpr const char* kTest = "tarvo::pages::TestProp";
inline constexpr const char* kAdjust = "tarvo::pages::AdjustProp";
inline constexpr const char* kPorts = "tarvo::pages::COMProp";
// The list entries and the level unit labels.
inline constexpr const char* kLists = "PresetFields";

}  // namespace tarvo::device::contexts
