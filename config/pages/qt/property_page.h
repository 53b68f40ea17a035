#pragma once

// One tab of the property sheet. A page holds no data between activations:
// it fills its controls from the program's records when it becomes active
// (Load) and writes them back when it is left (Store), so the records are
// always current except for the edits on the active page.

#include <QGroupBox>
#include <QHash>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/device/encoder_operations.h"
#include "config/device/operations.h"

class QVBoxLayout;

namespace tarvo::controls {
class CMaskEdit;
}

namespace tarvo::pages {

struct RangedField;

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
  // The selected encoder's folder in the database, where its preset plan
  // lives beside its records; nothing when no encoder is selected.
  virtual std::optional<std::filesystem::path> EncoderFolder() const { return std::nullopt; }
  // "Jetzt anwenden": the selected encoder's plan applied now, behind the
  // notice; answers what it did in schedule apply's words, nothing after a
  // failure (the warning has been shown).
  virtual std::optional<std::string> ApplySchedule() { return std::nullopt; }
};

class PropertyPage : public QWidget {
  Q_OBJECT

 public:
  // `title` is the tab text, already translated.
  PropertyPage(const QString& title, device::ParameterRecords& records, PageHost& host,
               QWidget* parent = nullptr);

  const QString& Title() const { return title_; }

  // Load, then remember what each field shows (Escape puts it back) and
  // colour the values that lie outside their ranges. The sheet loads pages
  // through this.
  void Refresh();
  // Once the page's controls exist: Enter and Escape in its edit fields, and
  // the range colouring of the fields that print a range beside them.
  void BindFields();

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
  bool eventFilter(QObject* watched, QEvent* event) override;

  // The frame around the page's controls; pages put their layout in it.
  QGroupBox* Frame() const { return frame_; }

  device::ParameterRecords& records_;
  PageHost& host_;

 private:
  void RememberShownTexts();
  void ColourRange(controls::CMaskEdit* field, const RangedField& range) const;
  void ColourRanges() const;

  QString title_;
  QGroupBox* frame_;
  std::vector<std::pair<controls::CMaskEdit*, const RangedField*>> ranged_fields_;
  // What each edit field showed when the page last loaded or stored.
  QHash<const controls::CMaskEdit*, QString> shown_texts_;
};

}  // namespace tarvo::pages
