#pragma once

#include "comlink/line_types.h"

namespace tarvo::comlink {

class CommLink;
class CommPort;

// Changes speed, parity, data bits and stop bits of an open port and puts back the
// parameters found at Bind when restored or destroyed. Does not own the port.
// A new object holds 1200, 'N', 8, 1 as both its new and its old set.
class LineSettings {
 public:
  LineSettings() = default;
  // Binds at once (which applies 1200, 'N', 8, 1 to the port).
  explicit LineSettings(CommLink* link);
  ~LineSettings();
  LineSettings(const LineSettings&) = delete;
  LineSettings& operator=(const LineSettings&) = delete;

  // Takes the handler's port, reads its parameters as the old set and applies the new
  // set; answers Apply.
  int Bind(CommLink* link);
  // -801 while unbound; else the old set = the port's parameters, 0.
  int ReadCurrent();
  // -801 while unbound or when the port refuses the new set, else 0.
  int Apply();
  int SetAll(unsigned baud, char parity, int data_bits, int stop_bits);
  // Each answers the value in force afterwards: the new one, or the previous one when
  // the port refused it (the new set then stays as it was).
  unsigned SetBaud(unsigned baud);
  char SetParity(char parity);
  int SetDataBits(int data_bits);
  int SetStopBits(int stop_bits);
  // Applies the old set again; nothing while unbound.
  void Restore();

  unsigned GetBaud() const { return baud_; }
  char GetParity() const { return parity_; }
  int GetDataBits() const { return data_bits_; }
  int GetStopBits() const { return stop_bits_; }
  bool IsBound() const { return port_ != nullptr; }

  // Two lines: the old and the new set.
  void Dump(const TextCallback& callback) const;

 private:
  unsigned baud_ = 1200;
  char parity_ = 'N';
  int data_bits_ = 8;
  int stop_bits_ = 1;
  unsigned old_baud_ = 1200;
  char old_parity_ = 'N';
  int old_data_bits_ = 8;
  int old_stop_bits_ = 1;
  CommPort* port_ = nullptr;
};

}  // namespace tarvo::comlink
