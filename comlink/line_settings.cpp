#include "comlink/line_settings.h"

#include <cstdio>

#include "comlink/comm_link.h"
#include "comlink/comm_port.h"
#include "comlink/result_codes.h"

namespace tarvo::comlink {

LineSettings::LineSettings(CommLink* link) {
  Bind(link);
}

LineSettings::~LineSettings() {
  Restore();
}

int LineSettings::Bind(CommLink* link) {
  port_ = link != nullptr ? link->GetPort() : nullptr;
  ReadCurrent();
  return Apply();
}

int LineSettings::ReadCurrent() {
  if (port_ == nullptr) {
    return COMLINK_ERROR;
  }
  port_->GetParameters(old_baud_, old_parity_, old_data_bits_, old_stop_bits_);
  return COMLINK_OK;
}

int LineSettings::Apply() {
  if (port_ == nullptr) {
    return COMLINK_ERROR;
  }
  return port_->SetParameters(baud_, parity_, data_bits_, stop_bits_) < 0 ? COMLINK_ERROR : COMLINK_OK;
}

int LineSettings::SetAll(unsigned baud, char parity, int data_bits, int stop_bits) {
  baud_ = baud;
  parity_ = parity;
  data_bits_ = data_bits;
  stop_bits_ = stop_bits;
  return Apply();
}

namespace {

template <typename T>
T SetField(T& field, T value, LineSettings& settings) {
  const T previous = field;
  field = value;
  if (settings.Apply() != COMLINK_OK) {
    field = previous;
  }
  return field;
}

}  // namespace

unsigned LineSettings::SetBaud(unsigned baud) {
  return SetField(baud_, baud, *this);
}
char LineSettings::SetParity(char parity) {
  return SetField(parity_, parity, *this);
}
int LineSettings::SetDataBits(int data_bits) {
  return SetField(data_bits_, data_bits, *this);
}
int LineSettings::SetStopBits(int stop_bits) {
  return SetField(stop_bits_, stop_bits, *this);
}

void LineSettings::Restore() {
  if (port_ == nullptr) {
    return;
  }
  baud_ = old_baud_;
  parity_ = old_parity_;
  data_bits_ = old_data_bits_;
  stop_bits_ = old_stop_bits_;
  Apply();
}

void LineSettings::Dump(const TextCallback& callback) const {
  char line[84];
  std::snprintf(line, sizeof line, "Old Port - Baud: %6ld    Parity: %c    Data: %d    Stop: %d    ",
                static_cast<long>(old_baud_), old_parity_, old_data_bits_, old_stop_bits_);
  callback(line);
  std::snprintf(line, sizeof line, "New Port - Baud: %6ld    Parity: %c    Data: %d    Stop: %d    ",
                static_cast<long>(baud_), parity_, data_bits_, stop_bits_);
  callback(line);
}

}  // namespace tarvo::comlink
