#include "comlink/line_control.h"

#include <chrono>
#include <cstdio>

#include "comlink/comm_link.h"
#include "comlink/comm_port.h"
#include "comlink/result_codes.h"

namespace tarvo::comlink {
namespace {

const char* InputFlowName(int code) {
  switch (code) {
    case LINE_XONXOFF:
      return "XONXOFF";
    case LINE_DTR:
      return "DTR    ";
    case LINE_RTS:
      return "RTS    ";
    default:
      return "NONE   ";
  }
}

const char* OutputFlowName(int code) {
  switch (code) {
    case LINE_XONXOFF:
      return "XONXOFF";
    case LINE_CTS:
      return "CTS    ";
    case LINE_DSR:
      return "DSR    ";
    case LINE_RI:
      return "RI     ";
    case LINE_DCD:
      return "DCD    ";
    default:
      return "NONE   ";
  }
}

}  // namespace

LineControl::LineControl(CommLink* link) : LineControl(link != nullptr ? link->GetPort() : nullptr) {}

LineControl::LineControl(CommPort* port) : port_(port) {
  if (port_ == nullptr) {
    return;
  }
  Refresh();
  port_->GetFlowControl(old_input_, old_output_);
  input_ = old_input_;
  output_ = old_output_;
}

LineControl::~LineControl() {
  Restore();
}

int LineControl::SetFlow(int input, int output) {
  input_ = input;
  output_ = output;
  return port_ != nullptr ? port_->SetFlowControl(input, output) : COMLINK_ERROR;
}

int LineControl::GetFlow(int& input, int& output) {
  if (port_ == nullptr) {
    return COMLINK_ERROR;
  }
  const int result = port_->GetFlowControl(input_, output_);
  input = input_;
  output = output_;
  return result;
}

int LineControl::Restore() {
  return SetFlow(old_input_, old_output_);
}

int LineControl::Refresh() {
  return port_ != nullptr ? port_->GetLineStatus(snapshot_) : COMLINK_ERROR;
}

int LineControl::SetDtr(int value) {
  if (port_ == nullptr) {
    return COMLINK_ERROR;
  }
  const int state = port_->ControlLine(LINE_DTR, value) & 3;
  snapshot_.Set(StatusField::kDtr, state);
  return state;
}

int LineControl::SetRts(int value) {
  if (port_ == nullptr) {
    return COMLINK_ERROR;
  }
  const int state = port_->ControlLine(LINE_RTS, value) & 3;
  snapshot_.Set(StatusField::kRts, state);
  return state;
}

int LineControl::SetBreak(int value) {
  if (port_ == nullptr) {
    return COMLINK_ERROR;
  }
  const int state = port_->ControlLine(LINE_BREAK, value) != 0 ? 1 : 0;
  snapshot_.Set(StatusField::kBreak, state);
  return state;
}

int LineControl::SendBreak(int milliseconds) {
  if (port_ == nullptr) {
    return COMLINK_ERROR;
  }
  using Clock = std::chrono::steady_clock;
  SetBreak(1);
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (Clock::now() < deadline) {
    const int idle = port_->Idle();
    if (idle < 0) {
      return idle;
    }
  }
  return SetBreak(0);
}

void LineControl::Dump(const TextCallback& callback) {
  char line[84];
  std::snprintf(line, sizeof line, "Old Flow IN: %7s  OUT: %7s   New Flow IN: %7s  OUT: %7s   ",
                InputFlowName(old_input_), OutputFlowName(old_output_), InputFlowName(input_),
                OutputFlowName(output_));
  callback(line);
  Refresh();
  const auto bit = [this](StatusField field) { return snapshot_.Get(field) != 0 ? '1' : '0'; };
  std::snprintf(line, sizeof line, "DTR: %c  RTS: %c  OE: %c  PE: %c  FE: %c  BD: %c  OV: %c  ",
                bit(StatusField::kDtr), bit(StatusField::kRts), bit(StatusField::kOe), bit(StatusField::kPe),
                bit(StatusField::kFe), bit(StatusField::kBd), bit(StatusField::kOv));
  callback(line);
  std::snprintf(line, sizeof line, "DSR: %c  CTS: %c  RI: %c  CD: %c  DDSR: %c  DCTS: %c  DRI: %c  DCD: %c  ",
                bit(StatusField::kDsr), bit(StatusField::kCts), bit(StatusField::kRi), bit(StatusField::kDcd),
                bit(StatusField::kDdsr), bit(StatusField::kDcts), bit(StatusField::kDri),
                bit(StatusField::kDdcd));
  callback(line);
}

}  // namespace tarvo::comlink
