// What the backup cases share: the links they make (TCP to a port of the
// loopback, with a short frame wait so that a silent peer fails soon), and
// the encoder and records a backup set is written for.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "config/fleet/encoder_backup.h"
#include "config/link/line_profile.h"

namespace tarvo::fleet::test {

inline const database::EncoderRef kEncoder{"Hochberg", "Enc1"};

// Eight presets numbered 1 to 8, each with `deviation`.
inline EncoderRecords Records(double deviation) {
  EncoderRecords records;
  for (int number = 1; number <= database::kPresetCount; ++number) {
    records.presets[static_cast<size_t>(number - 1)].PresetNumber = number;
    records.presets[static_cast<size_t>(number - 1)].MaxDeviation = deviation;
  }
  return records;
}

inline link::ConnectionSettings Tcp(int port) {
  return {"TCP/IP", "127.0.0.1", std::to_string(port), 3, 1};
}

inline LinkFactory LinksTo(const link::ConnectionSettings& settings) {
  link::LinkTimings timings;
  timings.tcp_frame_wait = std::chrono::milliseconds(300);
  return [settings, timings](MessageSink& messages) {
    return std::make_unique<link::DeviceLink>(settings, link::LoadLineProfile(), timings, messages, nullptr);
  };
}

}  // namespace tarvo::fleet::test
