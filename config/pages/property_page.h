#pragma once

// One tab of the property sheet. A page holds no data between activations:
// it fills its controls from the program's records when it becomes active
// (Load) and writes them back when it is left (Store), so the records are
// always current except for the edits on the active page.

#include <QGroupBox>
#include <QWidget>

#include "config/device/operations.h"
#include "config/shell/main_window_model.h"

class QVBoxLayout;

namespace tarvo::pages {

// What pages ask of the main window.
class PageHost {
 public:
  virtual ~PageHost() = default;
  // Saves the selected node (the settings page does this when it is left).
  virtual bool SaveNode() = 0;
  // Run the clock operations over the selected encoder's connection. GetClock
  // fills `clock` only on success.
  virtual void SetClock(const device::ClockValues& clock) = 0;
  virtual void GetClock(device::ClockValues& clock) = 0;
};

class PropertyPage : public QWidget {
  Q_OBJECT

 public:
  // `title` is the tab text, already translated.
  PropertyPage(const QString& title, shell::ParameterRecords& records, PageHost& host, QWidget* parent = nullptr);

  const QString& Title() const { return title_; }

  // Records to controls.
  virtual void Load() {}
  // Controls to records; false when the page refuses its input (after
  // showing its own message).
  virtual bool Store() { return true; }
  // The standard input check before a write to the encoder.
  virtual bool Validate() { return true; }
  // The user leaves the page for another tab; false keeps it.
  virtual bool Leave() { return Store(); }

 protected:
  // The frame around the page's controls; pages put their layout in it.
  QGroupBox* Frame() const { return frame_; }

  shell::ParameterRecords& records_;
  PageHost& host_;

 private:
  QString title_;
  QGroupBox* frame_;
};

}  // namespace tarvo::pages
