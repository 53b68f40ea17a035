#pragma once

// The property sheet as the window's model sees it: the page sets it shows
// and the store, check and confirm steps around a save or a send. The Qt
// sheet in qt/ implements it; the shell's tests use a fake.

namespace tarvo::pages {

class PropertySheet {
 public:
  virtual ~PropertySheet() = default;
  virtual void ShowPresetPages() = 0;
  // The correction-values page is added when the service marker exists.
  virtual void ShowEncoderPages(bool with_correction_page) = 0;
  virtual void ShowLocationPage() = 0;
  // Fills the active page's controls from the records.
  virtual void RefreshActivePage() = 0;
  // Writes the active page's controls into the records; false when the page
  // refuses its input (it has shown its own message).
  virtual bool StoreActivePage() = 0;
  // The active page's standard input validation before a write to the encoder.
  virtual bool ValidateActivePage() = 0;
  // Before a write to the encoder: false when the record about to be sent
  // holds values outside the ranges its pages show and the user chose not to
  // send them (the sheet has asked).
  virtual bool ConfirmSend() = 0;
};

}  // namespace tarvo::pages
