#include "config/link/line_profile.h"

#include "common/config_folder.h"

namespace tarvo::link {

namespace {

std::string_view Lookup(const ProfileKeys& keys, std::string_view key, std::string_view fallback) {
  const auto found = keys.find(key);
  return found == keys.end() ? fallback : std::string_view(found->second);
}

}  // namespace

LineProfile LineProfileFromKeys(const ProfileKeys& keys) {
  LineProfile profile;
  profile.ComPort = std::string(Lookup(keys, "ComPort", "COM2"));
  profile.Speed = ProfileNumber(Lookup(keys, "Speed", "9600"));
  profile.DataBits = ProfileNumber(Lookup(keys, "DataBits", "8"));
  profile.Parity = ParityLetter(Lookup(keys, "Parity", "none"));
  profile.StopBits = ProfileNumber(Lookup(keys, "StopBits", "1"));
  profile.Handshake = std::string(Lookup(keys, "Handshake", "none"));
  profile.SendDelay = ProfileNumber(Lookup(keys, "SendDelay", "1000"));
  return profile;
}

std::vector<std::filesystem::path> ProfileSearchPaths() {
  std::vector<std::filesystem::path> paths;
  if (const auto folder = common::VendorConfigFolder()) {
    paths.push_back(*folder / "TarvoConfig.ini");
  }
  if (const auto folder = common::SystemVendorConfigFolder()) {
    paths.push_back(*folder / "TarvoConfig.ini");
  }
  return paths;
}

LineProfile LoadLineProfile(const std::vector<std::filesystem::path>& files) {
  ProfileKeys merged;
  for (const auto& file : files) {
    if (auto keys = ReadIniSection(file, "Settings")) {
      // insert keeps a key an earlier file already gave.
      merged.insert(keys->begin(), keys->end());
    }
  }
  return LineProfileFromKeys(merged);
}

LineProfile LoadLineProfile() {
  return LoadLineProfile(ProfileSearchPaths());
}

}  // namespace tarvo::link
