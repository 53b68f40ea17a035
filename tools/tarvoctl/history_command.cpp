/*
 * Answers the history command in a fixed order: check the encoder's name, find the history folder,
 * list the entries, then rule out an unreadable folder and an unknown encoder before any listing
 * is printed. The entries go out as a JSON array or as text lines, each built as one whole string
 * first. The registration at the end ties the handler to its help text and to the grammar that the
 * handler relies on for its one argument.
 */
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/local_time.h"
#include "common/text.h"
#include "config/database/location_database.h"
#include "config/history/history_store.h"
#include "config/history/record_keeper.h"
#include "tools/tarvoctl/console.h"
#include "tools/tarvoctl/output_choice.h"
#include "tools/tarvoctl/registry.h"
#include "tools/tarvoctl/target.h"

namespace tarvo::ctl {
namespace {

// The PC's local time, to the second, as the clock commands print a time.
std::string LocalTimeText(std::chrono::system_clock::time_point when) {
  const std::time_t time = std::chrono::system_clock::to_time_t(when);
  // A time that cannot be converted leaves a zeroed tm, so strftime still works on defined fields
  // and the line reads "1900-01-00 00:00:00".
  const std::tm local = common::LocalTime(time).value_or(std::tm{});
  char text[32];
  // A four-digit year gives 19 characters, which fit the 32 with the terminator. The length
  // returned leaves the terminator out.
  const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text, length);
}

std::string EntriesJson(const std::vector<history::HistoryEntry>& entries) {
  // The ordered variant writes the keys in the order they are assigned below; the plain json type
  // would sort them by name. An empty list comes out as "[]".
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const history::HistoryEntry& entry : entries) {
    nlohmann::ordered_json item;
    item["id"] = entry.id;
    item["time"] = history::UtcTimeText(entry.time);
    item["direction"] = history::DirectionWord(entry.direction);
    item["record"] = entry.record.IsDevice() ? "device" : "preset";
    // Both branches are wrapped in the JSON type because null and a number have no common type for
    // the conditional. A device record has no preset number, hence null.
    item["preset"] = entry.record.IsDevice() ? nlohmann::ordered_json(nullptr)
                                             : nlohmann::ordered_json(entry.record.preset);
    item["file"] = common::ShownName(entry.file.string());
    list.push_back(std::move(item));
  }
  // Folder names need not be UTF-8; a stray byte must not end the listing.
  return list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

int HistoryCommand(const Invocation& call) {
  // The grammar registered below demands exactly one positional argument, so at(0) finds one.
  const std::string& name = call.arguments.positional.at(0);
  const auto encoder = ParseEncoderName(name);
  if (!encoder) {
    return UsageError("history wants LOCATION/ENCODER, not '" + name + "'");
  }
  const auto root = history::HistoryStore::DefaultRoot();
  if (!root) {
    PrintError("tarvoctl: kein Verlauf: " + history::NoDataFolderReason());
    return kExitFailure;
  }
  const history::HistoryStore store(*root);
  std::string unreadable;
  // The list alone cannot tell an empty history from an unreadable one, so the reason comes back
  // separately. It has to be tested before the unknown encoder check, which would otherwise take
  // the empty list for a mistyped name.
  const std::vector<history::HistoryEntry> entries = store.List(*encoder, &unreadable);
  // "keine Einträge" would be a lie when the folder could not be looked into.
  if (!unreadable.empty()) {
    PrintError(unreadable);
    return kExitFailure;
  }
  // An encoder gone from the database keeps its history and is listed; a
  // name neither knows is most likely mistyped or looked for in the wrong
  // database, which an empty list would hide.
  const database::LocationDatabase db(call.global.db);
  const auto folder = db.EncoderFolder(*encoder);
  std::error_code error;
  // Refused only when all three signs are missing: no entry, no recorded contact, no folder in the
  // database. The error_code overload keeps is_directory from throwing, and a folder it cannot
  // examine counts as absent.
  if (entries.empty() && !store.LastSeen(*encoder) &&
      !(folder && std::filesystem::is_directory(*folder, error))) {
    PrintError("tarvoctl: " + name + " is not an encoder of the database '" + db.Root().string() +
               "' and has no history (--db DIR names another database)");
    return kExitFailure;
  }
  // The JSON form ends here: it carries the entries only, without the time of the last contact.
  if (ChosenForm(call.arguments) == OutputForm::kJson) {
    PrintOut(EntriesJson(entries));
    return kExitOk;
  }
  std::string text;
  for (const history::HistoryEntry& entry : entries) {
    text += entry.id + "  " + LocalTimeText(entry.time) + "  " + history::DirectionText(entry.direction) +
            "  " + history::RecordText(entry.record) + "\n";
  }
  if (entries.empty()) {
    text += "keine Einträge\n";
  }
  // Stands outside the empty case on purpose: a contact without a record, such as a clock read,
  // leaves a time but no entry, and both lines then appear.
  if (const auto seen = store.LastSeen(*encoder)) {
    text += "zuletzt gesehen: " + LocalTimeText(*seen) + "\n";
  }
  PrintOut(text);
  return kExitOk;
}

}  // namespace

void RegisterHistoryCommand(Registry& registry) {
  // The grammar near the end reads: no option with a value, the one flag --json, and at least and
  // at most one positional argument.
  registry.Add({HelpPlace::kHistory,
                "history",
                "history LOCATION/ENCODER [--json]",
                "Lists what was read from and sent to the encoder, newest first, one entry\n"
                "a line: ID, local time, gelesen or gesendet, and the record; then when the\n"
                "encoder last answered (\"zuletzt gesehen\"). ID names the entry for diff\n"
                "(LOCATION/ENCODER@ID). Every complete read and every send to an encoder\n"
                "named by --encoder or reached by --all keeps a copy of the record in\n"
                "$XDG_DATA_HOME/tarvo-tools/history (~/.local/share/...), at most 100 per\n"
                "encoder, the oldest going first; a read that finds the newest copy\n"
                "unchanged keeps only the time. --no-history keeps nothing. --json prints\n"
                "an array of {\"id\", \"time\" (UTC), \"direction\" (read or sent), \"record\"\n"
                "(preset or device), \"preset\" (number or null), \"file\"}.\n",
                {{}, {"--json"}, 1, 1},
                HistoryCommand});
}

}  // namespace tarvo::ctl
