// Every encoder of a location database with its connection, as a fleet run
// takes them: in the database's order, each with the settings of its own
// tcp.txt.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "config/database/location_database.h"
#include "config/fleet/fleet_run.h"
#include "config/link/connection_settings.h"

namespace tarvo::fleet {

struct FleetEncoder {
  std::string name;  // LOCATION/ENCODER
  database::EncoderRef ref;
  link::ConnectionSettings settings;
  // tcp.txt could not be read; the encoder still has its place (and its
  // line in every report), as a failure.
  bool connection_unreadable = false;
};

// Locations and their encoders in display order.
std::vector<FleetEncoder> ListFleetEncoders(const database::LocationDatabase& db);

// The encoder's tcp.txt (the database root's, when the names lead outside it).
std::filesystem::path ConnectionFilePath(const database::LocationDatabase& db,
                                         const database::EncoderRef& ref);

// Why an encoder whose tcp.txt could not be read fails: the file that does
// not open.
std::string UnreadableConnectionText(const database::LocationDatabase& db, const database::EncoderRef& ref);

// The port the encoder's task holds alone: its serial port, none for TCP or
// an encoder without a connection.
std::string ExclusivePort(const FleetEncoder& encoder);

}  // namespace tarvo::fleet
