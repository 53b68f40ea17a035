/*
 * Lists the encoders of all locations with their connection settings, and derives from an entry
 * what a fleet run needs: the serial port to reserve and the text for a connection file that does
 * not open.
 */
#include "config/fleet/fleet_encoders.h"

#include "common/file_save.h"

namespace tarvo::fleet {

std::vector<FleetEncoder> ListFleetEncoders(const database::LocationDatabase& db) {
  std::vector<FleetEncoder> fleet;
  for (const auto& location : db.ListLocations()) {
    for (const auto& encoder : db.ListEncoders(location)) {
      FleetEncoder& entry = fleet.emplace_back();
      entry.name = std::string(location).append("/").append(encoder);
      entry.ref = database::EncoderRef{location, encoder};
      // A failed read only sets the flag, so the encoder stays in the list.
      entry.connection_unreadable = db.ReadConnectionSettings(entry.ref, entry.settings) != 0;
    }
  }
  return fleet;
}

std::filesystem::path ConnectionFilePath(const database::LocationDatabase& db,
                                         const database::EncoderRef& ref) {
  return db.EncoderFolder(ref).value_or(db.Root()) / database::kConnectionFileName;
}

std::string UnreadableConnectionText(const database::LocationDatabase& db, const database::EncoderRef& ref) {
  return common::OpenFailureText(ConnectionFilePath(db, ref).string());
}

std::string ExclusivePort(const FleetEncoder& encoder) {
  // Settings that failed to load are not consulted, so such an encoder reserves no port and holds
  // up no other job.
  if (encoder.connection_unreadable || encoder.settings.UsesTcp()) {
    return {};
  }
  return encoder.settings.PortName;
}

}  // namespace tarvo::fleet
