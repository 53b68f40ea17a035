// The audit of one encoder: every record read (its files being the starting
// values, as the configuration program has them loaded) and held against
// its file in the database, field by field as the pages show them. Nothing
// is written into the database. The command line's audit and the overview
// window count differences the same way.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "config/compare/record_diff.h"
#include "config/database/location_database.h"
#include "config/fleet/encoder_backup.h"

namespace tarvo::fleet {

// One record of an encoder held against its file in the database.
struct RecordAudit {
  int preset = 0;  // 1 to 8, 0 for the device record
  bool file_missing = false;
  compare::RecordComparison comparison;  // left: the file, right: the encoder
};

// What the audit of one encoder came to.
struct EncoderAudit {
  std::string encoder;  // LOCATION/ENCODER
  std::optional<std::string> failure;
  std::vector<RecordAudit> records;

  // Shown fields that differ, a missing file counting as one.
  std::size_t Differing() const;
  std::size_t HiddenDiffering() const;
  bool Matches() const { return !failure && Differing() == 0; }
};

// Reads the encoder's nine records and fills `audit.records`; answers the
// read's outcome (after a failure `audit` holds no records). `read` gets the
// records as read, for the history.
Outcome AuditEncoder(const database::LocationDatabase& db, const database::EncoderRef& encoder,
                     const LinkFactory& links, MessageSink& messages, EncoderAudit& audit,
                     EncoderRecords& read);

}  // namespace tarvo::fleet
